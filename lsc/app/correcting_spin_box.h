#pragma once

#include <QSpinBox>

namespace lsc {

/// A spin box that takes any whole number as it is typed and brings it into its range when the
/// field is left, as the original's spin edits do: typing 200000 into a box that ends at 133920
/// gives 133920, where a plain QSpinBox refuses the last digit.
class CorrectingSpinBox : public QSpinBox
{
public:
    using QSpinBox::QSpinBox;

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
};

} // namespace lsc
