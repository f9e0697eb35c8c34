#include "lsc/app/correcting_spin_box.h"

#include <QRegularExpression>
#include <algorithm>

namespace lsc {

namespace {

// A sign and digits: a number, however large, that the box can bring into its range.
bool IsWholeNumber(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+$"));
    return number.match(text.trimmed()).hasMatch();
}

// What may become such a number as the user goes on typing: a sign alone, say.
bool MayBecomeWholeNumber(const QString& text)
{
    static const QRegularExpression start(QStringLiteral("^[+-]?[0-9]*$"));
    return start.match(text.trimmed()).hasMatch();
}

} // namespace

QValidator::State CorrectingSpinBox::validate(QString& input, int& pos) const
{
    const QValidator::State state = QSpinBox::validate(input, pos);
    if (state == QValidator::Invalid && MayBecomeWholeNumber(input))
        return QValidator::Intermediate;
    return state;
}

void CorrectingSpinBox::fixup(QString& input) const
{
    if (!IsWholeNumber(input)) {
        QSpinBox::fixup(input);
        return;
    }
    const QString digits = input.trimmed();
    bool fits = false;
    const qlonglong typed = digits.toLongLong(&fits);
    // Too many digits for any integer: the nearer end of the range, by the sign.
    const qlonglong value = fits ? typed : (digits.startsWith(u'-') ? minimum() : maximum());
    input = QString::number(std::clamp<qlonglong>(value, minimum(), maximum()));
}

} // namespace lsc
