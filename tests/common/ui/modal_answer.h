#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <utility>

namespace testsupport {

/// Answers the next modal window from inside its own event loop. A modal window blocks the
/// call that opens it, so arm this before that call. `answer` gets the window once it is shown
/// (a window already modal when this is armed, such as a dialog that opens a message box, is
/// not taken for it) and must close it. A window that does not appear within `timeoutMs`, or
/// that is still open `timeoutMs` after the answer, fails the test and is closed when it comes,
/// so the test cannot hang.
inline void AnswerNextModal(std::function<void(QWidget*)> answer, int timeoutMs = 10000)
{
    auto* poll = new QTimer(qApp);
    poll->setInterval(10);
    QObject::connect(
        poll, &QTimer::timeout, poll,
        [poll, answer = std::move(answer), timeoutMs,
         before = QPointer<QWidget>(QApplication::activeModalWidget()),
         deadline = QDeadlineTimer(timeoutMs), answered = QPointer<QWidget>(), wasAnswered = false,
         lateReported = false]() mutable {
            if (!wasAnswered) {
                QWidget* modal = QApplication::activeModalWidget();
                if (modal != nullptr && modal != before && modal->isVisible()) {
                    wasAnswered = true;
                    answered = modal;
                    deadline = QDeadlineTimer(timeoutMs);
                    // Answered from a timer of its own, so this one keeps watching while the
                    // answer waits on a nested window of its own.
                    QTimer::singleShot(0, modal, [modal, answer] { answer(modal); });
                } else if (deadline.hasExpired() && !lateReported) {
                    // Keep watching: a window that comes later still has to be closed, or
                    // the call that opens it would wait forever and the test would hang.
                    ADD_FAILURE() << "no modal window appeared within " << timeoutMs << " ms";
                    lateReported = true;
                    answer = [](QWidget* late) {
                        if (auto* dialog = qobject_cast<QDialog*>(late))
                            dialog->reject();
                        else
                            late->close();
                    };
                }
                return;
            }
            if (answered.isNull() || !answered->isVisible()) {
                poll->stop();
                poll->deleteLater();
            } else if (deadline.hasExpired()) {
                ADD_FAILURE() << "the modal window was still open " << timeoutMs
                              << " ms after it was answered";
                // Close whatever the answer left open above it first, then the window itself.
                for (int i = 0; i < 10 && !answered.isNull() && answered->isVisible(); ++i) {
                    QWidget* top = QApplication::activeModalWidget();
                    if (top == nullptr || top == before)
                        top = answered;
                    if (auto* dialog = qobject_cast<QDialog*>(top))
                        dialog->reject();
                    else
                        top->close();
                }
                poll->stop();
                poll->deleteLater();
            }
        });
    poll->start();
}

} // namespace testsupport
