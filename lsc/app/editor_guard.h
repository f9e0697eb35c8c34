#pragma once

#include <QList>
#include <QObject>
#include <functional>

class QWidget;

namespace lsc {

/// The profile editor's guard while no profile is current: a key that would change a guarded
/// control, a typed character or a mouse press is refused with the page's message, and a press
/// moves the keyboard focus to the profile list. While a scan runs it locks out every input to
/// the editor and the list.
class EditorGuard : public QObject
{
public:
    struct Hooks
    {
        /// True while a profile is current, so the guard lets everything through.
        std::function<bool()> hasProfile;
        /// True while a scan runs.
        std::function<bool()> scanRuns;
        /// Tells the user that a profile must be created first.
        std::function<void()> refuse;
    };

    /// The hooks reach into the page, so the page owns the guard and destroys it before its
    /// controls.
    EditorGuard(Hooks hooks, QWidget* focusAfterPress);

    /// Guards `control` while no profile is current, and locks it while a scan runs.
    void Guard(QObject* control);
    /// Locks `control` while a scan runs; it is not guarded.
    void Lock(QObject* control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Blocks(QObject* watched, QEvent* event);

    Hooks m_hooks;
    QWidget* m_focusAfterPress;
    QList<QObject*> m_guarded;
};

} // namespace lsc
