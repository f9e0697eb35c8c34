#include "lsc/app/editor_guard.h"

#include <QAbstractSpinBox>
#include <QEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QRadioButton>
#include <QWidget>

namespace lsc {

namespace {

bool IsUserInput(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::InputMethod:
    case QEvent::DragEnter:
    case QEvent::Drop:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

// The keys that would change a control: a typed character (control characters such as
// Backspace included, as a key press handler sees them), the editing commands that come
// without one, and the keys that step a spin box or move a radio button's check. Tab moves
// the focus and changes nothing.
bool ChangesControl(const QKeyEvent* key, bool isSpinBox, bool isRadioButton)
{
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
        return false;
    if (!key->text().isEmpty())
        return true;
    for (const QKeySequence::StandardKey command :
         {QKeySequence::Paste, QKeySequence::Cut, QKeySequence::Delete, QKeySequence::Undo,
          QKeySequence::Redo, QKeySequence::DeleteEndOfWord, QKeySequence::DeleteStartOfWord,
          QKeySequence::DeleteEndOfLine, QKeySequence::DeleteCompleteLine}) {
        if (key->matches(command))
            return true;
    }
    const int code = key->key();
    if (isSpinBox)
        return code == Qt::Key_Up || code == Qt::Key_Down || code == Qt::Key_PageUp
               || code == Qt::Key_PageDown;
    if (isRadioButton)
        return code == Qt::Key_Up || code == Qt::Key_Down || code == Qt::Key_Left
               || code == Qt::Key_Right;
    return false;
}

bool IsSpinBoxOrItsEdit(const QObject* watched)
{
    return qobject_cast<const QAbstractSpinBox*>(watched) != nullptr
           || qobject_cast<const QAbstractSpinBox*>(watched->parent()) != nullptr;
}

} // namespace

EditorGuard::EditorGuard(Hooks hooks, QWidget* focusAfterPress)
    : m_hooks(std::move(hooks)), m_focusAfterPress(focusAfterPress)
{
}

void EditorGuard::Guard(QObject* control)
{
    m_guarded << control;
    control->installEventFilter(this);
}

void EditorGuard::Lock(QObject* control)
{
    control->installEventFilter(this);
}

bool EditorGuard::eventFilter(QObject* watched, QEvent* event)
{
    // Only the user's input is looked at, so the page is asked about nothing else.
    if (!IsUserInput(event))
        return false;
    // While a scan runs the editor shows the scan's profiles: nothing typed or clicked may
    // land in them.
    if (m_hooks.scanRuns())
        return true;
    if (m_guarded.contains(watched) && !m_hooks.hasProfile())
        return Blocks(watched, event);
    return false;
}

bool EditorGuard::Blocks(QObject* watched, QEvent* event)
{
    const bool isSpinBox = IsSpinBoxOrItsEdit(watched);
    const bool isRadioButton = qobject_cast<const QRadioButton*>(watched) != nullptr;
    switch (event->type()) {
    case QEvent::KeyPress:
        if (!ChangesControl(static_cast<QKeyEvent*>(event), isSpinBox, isRadioButton))
            return false;
        m_hooks.refuse();
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // Any button: the middle one pastes and the right one opens the edit's own menu.
        m_hooks.refuse();
        m_focusAfterPress->setFocus(Qt::OtherFocusReason);
        return true;
    case QEvent::InputMethod:
        if (static_cast<QInputMethodEvent*>(event)->commitString().isEmpty())
            return false;
        m_hooks.refuse();
        return true;
    case QEvent::Wheel:
        // The wheel steps the day count; it is refused without a box for every notch.
        return isSpinBox;
    case QEvent::DragEnter:
    case QEvent::Drop:
    case QEvent::ContextMenu:
        event->ignore();
        return true;
    default:
        return false;
    }
}

} // namespace lsc
