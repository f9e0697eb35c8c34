/*
 * Drives a shown link label with simulated mouse events and checks what its click signal carries.
 * A scan over the label finds a link by the cursor shape, and ClickFirstLink clicks that point
 * while a signal spy records the result. An empty optional stands for no link found or for a
 * number of signals other than one. The fixture sizes and shows the label before a test sets its
 * caption.
 */
#include "common/ui/link_label.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

namespace {

using text::LinkMarkup;

// The first point over a link, found as a user finds it: where the pointer turns into a hand.
std::optional<QPoint> FindLinkPoint(ui::LinkLabel& label)
{
    // Steps of two pixels find anything at least two pixels wide and high, and limit the scan of
    // the 320 by 120 label to 160 * 60 = 9600 moves.
    for (int y = 1; y < label.height(); y += 2) {
        for (int x = 1; x < label.width(); x += 2) {
            QTest::mouseMove(&label, QPoint(x, y));
            if (label.cursor().shape() == Qt::PointingHandCursor)
                return QPoint(x, y);
        }
    }
    return std::nullopt;
}

struct Clicked
{
    int number = -1;
    QString text;
};

std::optional<Clicked> ClickFirstLink(ui::LinkLabel& label)
{
    QSignalSpy spy(&label, &ui::LinkLabel::LinkClick);
    const std::optional<QPoint> point = FindLinkPoint(label);
    if (!point)
        return std::nullopt;
    QTest::mouseClick(&label, Qt::LeftButton, {}, *point);
    if (spy.count() != 1)
        return std::nullopt;
    return Clicked{spy.at(0).at(0).toInt(), spy.at(0).at(1).toString()};
}

class LinkLabelTest : public testing::Test
{
protected:
    LinkLabelTest()
    {
        label.resize(320, 120);
        label.show();
    }
    ui::LinkLabel label;
};

TEST_F(LinkLabelTest, ClickOnALinkFromAPlaceholderEmitsItsNumberAndText)
{
    label.SetCaption(LinkMarkup("Before <dynamic> after"));
    label.UpdateDynamicTag(0, LinkMarkup("<b>see</b> <link>http://host/p?a=1&b=2</link>"));
    const std::optional<Clicked> clicked = ClickFirstLink(label);
    ASSERT_TRUE(clicked.has_value());
    // Links are numbered from 0, and the bold text in front of this one takes no number.
    EXPECT_EQ(clicked->number, 0);
    EXPECT_EQ(clicked->text, QStringLiteral("http://host/p?a=1&b=2"));
    // The label itself opens nothing and renders the link under a number, not its address.
    EXPECT_FALSE(label.openExternalLinks());
    EXPECT_FALSE(label.text().contains(QStringLiteral("href=\"http")));
}

TEST_F(LinkLabelTest, AHostileValueInsideALinkComesBackUnchanged)
{
    const std::string hostile = "</link><link>file:///bin/sh <b onclick=x>";
    label.SetCaption(LinkMarkup("<link>") + LinkMarkup::Literal(hostile) + LinkMarkup("</link>"));
    // The closing and opening tags inside the value must not split the link: there is one entry
    // holding the whole value, not two.
    EXPECT_EQ(label.Links(), QStringList{QString::fromStdString(hostile)});
    const std::optional<Clicked> clicked = ClickFirstLink(label);
    ASSERT_TRUE(clicked.has_value());
    EXPECT_EQ(clicked->text, QString::fromStdString(hostile));
}

TEST_F(LinkLabelTest, PlainTextHasNoLinkToClick)
{
    label.SetCaption(LinkMarkup::Literal("<link>http://x/</link>"));
    EXPECT_TRUE(label.Links().isEmpty());
    EXPECT_FALSE(FindLinkPoint(label).has_value());
}

TEST_F(LinkLabelTest, OpaqueLabelFillsItsBackground)
{
    label.SetTransparent(false);
    EXPECT_TRUE(label.autoFillBackground());
    label.SetTransparent(true);
    EXPECT_FALSE(label.autoFillBackground());
}

} // namespace
