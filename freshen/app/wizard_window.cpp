#include "freshen/app/wizard_window.h"

#include "common/ui/link_label.h"
#include "freshen/app/download_checks_view.h"
#include "freshen/app/wizard_pictures.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace freshen {

namespace {

// The design is laid out for a font 13 pixels high; rows and boxes that the design gives in
// pixels keep their share of lines in any other font.
int Lines(const QWidget* widget, int count)
{
    return count * widget->fontMetrics().lineSpacing();
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    // PAD values land in these labels: they must never be read as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QFrame* MakeFrame(QWidget* parent, const char* name)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    return frame;
}

QFrame* MakeBevel(QWidget* parent, const char* name, QFrame::Shape shape)
{
    QFrame* bevel = MakeFrame(parent, name);
    bevel->setFrameShape(shape);
    bevel->setFrameShadow(QFrame::Sunken);
    return bevel;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    // No button is the default one, so Enter never presses one by accident.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setMinimumSize(75, 21);
    return button;
}

void SetBold(QWidget* widget)
{
    QFont font = widget->font();
    font.setBold(true);
    widget->setFont(font);
}

// The value labels keep their place while hidden, so the rows never move when they fill.
void KeepPlaceWhenHidden(QWidget* widget)
{
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
}

// Design rows of the page (top of each row in the 96 dpi design), used to turn the height that
// the steps give the page text into the rows it covers.
constexpr int kPageTextTop = 16;
constexpr int kRowTops[] = {17, 37, 47, 63, 79, 95, 111, 127, 176};
constexpr int kStatusRow = 8;
constexpr int kHintRow = 9;

// The checks at their longest: a size that differs, a version warning, the digest and a kept
// file, with numbers of the most digits a size has.
DownloadChecks LongestChecks()
{
    DownloadChecks checks;
    checks.sizeLine = "The downloaded file has 18446744073709551615 bytes; the PAD file announced "
                      "18446744073709551615 bytes.";
    checks.sizeDiffers = true;
    checks.versionWarning = "The downloaded file reports version 65535.65535.65535.65535; the PAD "
                            "file announced 65535.65535.65535.65535.";
    checks.sha256 = std::string(64, '0');
    checks.previousLine = "The file that was there before is kept as setup.exe.previous.";
    return checks;
}

// The values stand in the link (hot-light) colour, the captions in the text colour. A value never
// widens the window: it is fitted to the column the window leaves it.
QLabel* MakeDetailValue(QWidget* parent, const char* name, bool bold)
{
    QLabel* value = MakeLabel(parent, name, QStringLiteral("unknown"));
    value->setForegroundRole(QPalette::Link);
    if (bold)
        SetBold(value);
    value->hide();
    KeepPlaceWhenHidden(value);
    QSizePolicy policy = value->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Ignored);
    value->setSizePolicy(policy);
    return value;
}

} // namespace

WizardWindow::WizardWindow(WizardControl& control, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_control(control)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Program name Update Wizard"));
    BuildWindow();
    // The page as the machine has it, the welcome text with the program's name in it, is
    // what the size is measured with.
    Render();
    FixSize();
    // Values that the page held before the size was fixed are fitted to their column now.
    for (QLabel* value : {Label4, Label7, Label22, Label13}) {
        if (!value->isHidden())
            FitValue(value);
    }
    WizardHooks hooks;
    hooks.pageChanged = [this] {
        Render();
        QCoreApplication::processEvents();
    };
    hooks.transfers = Hooks();
    m_control.SetHooks(std::move(hooks));
}

// The machine may outlive its window; its hooks lead into the window, so they go with it.
WizardWindow::~WizardWindow()
{
    m_control.SetHooks({});
}

void WizardWindow::BuildWindow()
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(BuildHeader());
    Bevel2 = MakeBevel(this, "Bevel2", QFrame::HLine);
    layout->addWidget(Bevel2);

    auto* middle = new QHBoxLayout;
    middle->setSpacing(0);
    middle->addWidget(BuildStepList());
    Bevel4 = MakeBevel(this, "Bevel4", QFrame::VLine);
    middle->addWidget(Bevel4);
    middle->addWidget(BuildPage(), 1);
    layout->addLayout(middle, 1);

    Bevel1 = MakeBevel(this, "Bevel1", QFrame::HLine);
    layout->addWidget(Bevel1);
    layout->addWidget(BuildButtons());
}

QWidget* WizardWindow::BuildHeader()
{
    Panel2 = MakeFrame(this, "Panel2");
    Panel2->setAutoFillBackground(true);
    Panel2->setBackgroundRole(QPalette::Window);
    QPalette palette = Panel2->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    Panel2->setPalette(palette);

    Label3 = MakeLabel(Panel2, "Label3", QStringLiteral("Title"));
    Label1 = MakeLabel(Panel2, "Label1", QStringLiteral("Subtitle"));
    SetBold(Label1);
    Image1 = MakeLabel(Panel2, "Image1", {});
    Image1->setPixmap(TickedBoxPicture());
    Image1->setFixedSize(48, 48);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 7, 0, 0);
    texts->setSpacing(4);
    texts->addWidget(Label3);
    texts->addWidget(Label1);
    texts->addStretch(1);
    auto* layout = new QHBoxLayout(Panel2);
    layout->setContentsMargins(8, 5, 7, 5);
    layout->addLayout(texts, 1);
    layout->addWidget(Image1, 0, Qt::AlignTop);
    return Panel2;
}

QWidget* WizardWindow::BuildStepList()
{
    Panel4 = MakeFrame(this, "Panel4");
    auto* grid = new QGridLayout(Panel4);
    // The design's 153 pixels as a least width; longer captions widen the list.
    grid->setColumnMinimumWidth(1, 153 - 7 - 24 - 1 - 8);
    grid->setContentsMargins(7, 16, 8, 8);
    grid->setHorizontalSpacing(1);
    grid->setVerticalSpacing(8);
    const QPixmap checkMark = CheckMarkPicture();
    struct StageRow
    {
        QLabel*& image;
        const char* imageName;
        QLabel*& caption;
        const char* captionName;
        const char* text;
    };
    const StageRow stages[] = {
        {Image2, "Image2", Label11, "Label11", "Verify connection"},
        {Image3, "Image3", Label15, "Label15", "Get PAD information"},
        {Image4, "Image4", Label18, "Label18", "Compare versions"},
        {Image5, "Image5", Label19, "Label19", "Download update"},
        {Image6, "Image6", Label20, "Label20", "View instructions"},
    };
    int row = 0;
    for (const StageRow& stage : stages) {
        stage.image = MakeLabel(Panel4, stage.imageName, {});
        stage.image->setFixedSize(24, 24);
        stage.caption = MakeLabel(Panel4, stage.captionName, QString::fromLatin1(stage.text));
        grid->addWidget(stage.image, row, 0);
        grid->addWidget(stage.caption, row, 1);
        ++row;
    }
    // Image2 holds the check mark that the steps copy into the others, and is itself hidden
    // until the connection is verified.
    Image2->setPixmap(checkMark);
    Image2->hide();
    KeepPlaceWhenHidden(Image2);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(row, 1);
    return Panel4;
}

QWidget* WizardWindow::BuildPage()
{
    Panel3 = MakeFrame(this, "Panel3");
    m_pageGrid = new QGridLayout(Panel3);
    QGridLayout* grid = m_pageGrid;
    grid->setContentsMargins(8, kPageTextTop, 12, 12);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(3);
    grid->setColumnMinimumWidth(1, 250);
    grid->setColumnStretch(1, 1);
    AddDetailRows(grid);
    AddStatusAndHintRows(grid);
    AddPageText();

    connect(JvLinkLabel1, &ui::LinkLabel::LinkClick, this, &WizardWindow::JvLinkLabel2LinkClick);
    connect(JvLinkLabel2, &ui::LinkLabel::LinkClick, this, &WizardWindow::JvLinkLabel2LinkClick);
    return Panel3;
}

// The versions and the PAD file's details, each caption beside its value; the values are hidden
// until the comparison page shows them, but keep their place.
void WizardWindow::AddDetailRows(QGridLayout* grid)
{
    struct Row
    {
        QLabel*& caption;
        const char* captionName;
        const char* text;
        QLabel*& value;
        const char* valueName;
        bool bold;
    };
    const Row rows[] = {
        {Label5, "Label5", "PAD version:", Label4, "Label4", true},
        {Label6, "Label6", "Release date:", Label7, "Label7", false},
        {Label21, "Label21", "File name:", Label22, "Label22", false},
        {Label12, "Label12", "File size:", Label13, "Label13", false},
    };

    Label2 = MakeLabel(Panel3, "Label2", QStringLiteral("Your version:"));
    Label9 = MakeLabel(Panel3, "Label9", QStringLiteral("unknown"));
    SetBold(Label9);
    grid->addWidget(Label2, 0, 0);
    grid->addWidget(Label9, 0, 1);
    Bevel3 = MakeBevel(Panel3, "Bevel3", QFrame::HLine);
    grid->addWidget(Bevel3, 1, 0, 1, 2);

    int row = 2;
    for (const Row& r : rows) {
        r.caption = MakeLabel(Panel3, r.captionName, QString::fromLatin1(r.text));
        r.value = MakeDetailValue(Panel3, r.valueName, r.bold);
        grid->addWidget(r.caption, row, 0);
        grid->addWidget(r.value, row, 1);
        ++row;
    }

    Label14 = MakeLabel(Panel3, "Label14", QStringLiteral("Web site:"));
    JvLinkLabel1 = new ui::LinkLabel(Panel3);
    JvLinkLabel1->setObjectName(QStringLiteral("JvLinkLabel1"));
    grid->addWidget(Label14, row, 0, Qt::AlignTop);
    grid->addWidget(JvLinkLabel1, row, 1);
    ++row;

    Label8 = MakeLabel(Panel3, "Label8", QStringLiteral("Changes:"));
    Label10 = MakeLabel(Panel3, "Label10", {});
    Label10->setForegroundRole(QPalette::Link);
    Label10->setWordWrap(true);
    Label10->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The design's 50 pixels: four lines of change notes, the rest is cut off.
    Label10->setFixedHeight(Lines(Label10, 4));
    Label10->hide();
    KeepPlaceWhenHidden(Label10);
    grid->addWidget(Label8, row, 0, Qt::AlignTop);
    grid->addWidget(Label10, row, 1);
}

// The status line at the bottom of the page, which the checks of a saved update share, and the
// hint under it, which the progress bar shares.
void WizardWindow::AddStatusAndHintRows(QGridLayout* grid)
{
    Label17 = MakeLabel(Panel3, "Label17", {});
    SetBold(Label17);
    Label17->setWordWrap(true);
    Label17->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    Label17->setMinimumHeight(Lines(Label17, 3));
    grid->addWidget(Label17, kStatusRow, 0, 1, 2);
    // The checks of a saved update take the status line's place, which the instructions empty.
    m_downloadChecks = new DownloadChecksView(Panel3);
    grid->addWidget(m_downloadChecks, kStatusRow, 0, 1, 2, Qt::AlignBottom);
    // Room the window has to spare goes above the status text, which sits at its bottom, and
    // so under the page text too when that covers the status line.
    grid->setRowStretch(kStatusRow, 1);

    Label16 = MakeLabel(Panel3, "Label16", QStringLiteral("To continue, click Next."));
    Label16->setWordWrap(true);
    Label16->setMinimumHeight(Lines(Label16, 2));
    Label16->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ProgressBar1 = new QProgressBar(Panel3);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setFixedHeight(16);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->hide();
    grid->addWidget(Label16, kHintRow, 0, 1, 2);
    grid->addWidget(ProgressBar1, kHintRow, 0, 1, 2, Qt::AlignTop);
}

void WizardWindow::AddPageText()
{
    JvLinkLabel2 = new ui::LinkLabel(Panel3);
    JvLinkLabel2->setObjectName(QStringLiteral("JvLinkLabel2"));
    // Its caption, the welcome text at first, comes from the machine's page.
    JvLinkLabel2->SetTransparent(false);
    PlacePageText(200);
    JvLinkLabel2->hide();
}

QWidget* WizardWindow::BuildButtons()
{
    Panel1 = MakeFrame(this, "Panel1");
    Button2 = MakeButton(Panel1, "Button2", QStringLiteral("Next >"));
    Button3 = MakeButton(Panel1, "Button3", QStringLiteral("Cancel"));
    Button1 = MakeButton(Panel1, "Button1", QStringLiteral("Web site"));
    // "Web site" takes the place of "Cancel": only one of the two is ever shown.
    Button1->hide();
    auto* layout = new QHBoxLayout(Panel1);
    layout->setContentsMargins(8, 8, 9, 8);
    layout->setSpacing(9);
    layout->addStretch(1);
    layout->addWidget(Button2);
    layout->addWidget(Button3);
    layout->addWidget(Button1);
    connect(Button2, &QPushButton::clicked, this, &WizardWindow::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &WizardWindow::Button3Click);
    connect(Button1, &QPushButton::clicked, this, &WizardWindow::Button1Click);
    return Panel1;
}

// Laid out once with the welcome text on the page, which is the longest text the page shows,
// and once with the longest form of the checks under the instructions; then the size is fixed
// for every page, never smaller than the design, so a larger font grows the window instead of
// clipping its texts.
void WizardWindow::FixSize()
{
    // Measured with the fonts and margins that the style gives the controls when they are
    // polished, which otherwise happens only when they are first shown.
    ensurePolished();
    for (QWidget* child : findChildren<QWidget*>())
        child->ensurePolished();
    // The captions' column holds the widest caption and the gap before the values; the grid
    // drops its own spacing between columns here, so the gap is part of the column.
    int captionWidth = 0;
    for (const QLabel* caption : {Label2, Label5, Label6, Label21, Label12, Label14, Label8})
        captionWidth = std::max(captionWidth, caption->minimumSizeHint().width());
    m_pageGrid->setColumnMinimumWidth(0, std::max(72, captionWidth + 8));
    const int width = std::max(496, minimumSizeHint().width());
    // The grid does not ask a text that spans rows how tall it wraps. So the welcome text's
    // height at the page's width is given to it as a least height, and the page grows by what
    // that adds to the page's least height.
    const int pageWidth = width - Panel4->sizeHint().width() - Bevel4->sizeHint().width();
    const QMargins margins = m_pageGrid->contentsMargins();
    const int textWidth = pageWidth - margins.left() - margins.right();
    const int windowHeight = minimumSizeHint().height();
    const bool pageTextShown = JvLinkLabel2->isVisibleTo(this);
    JvLinkLabel2->show();
    const int pageHeight = m_pageGrid->minimumSize().height();
    JvLinkLabel2->setMinimumHeight(JvLinkLabel2->heightForWidth(textWidth));
    m_pageGrid->invalidate();
    const int grown = m_pageGrid->minimumSize().height() - pageHeight;
    JvLinkLabel2->setMinimumHeight(0);
    JvLinkLabel2->hide();
    m_pageGrid->invalidate();
    // The checks share the status line's row, which holds at least the status line.
    m_textWidth = textWidth;
    m_valueWidth = textWidth - m_pageGrid->columnMinimumWidth(0);
    m_downloadChecks->Show(LongestChecks(), m_textWidth);
    const int checksHeight = m_downloadChecks->minimumHeight();
    m_downloadChecks->hide();
    const int withChecks = windowHeight + std::max(0, checksHeight - Label17->minimumHeight());
    JvLinkLabel2->setVisible(pageTextShown);
    const int height = std::max({360, windowHeight + grown, withChecks});
    setFixedSize(width, height);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width / 2, height / 2));
    }
}

void WizardWindow::PlacePageText(int designHeight)
{
    // The page text lies over the rows that its height reaches, and hides them.
    int lastRow = 0;
    for (int row = 0; row < static_cast<int>(std::size(kRowTops)); ++row) {
        if (kRowTops[row] < kPageTextTop + designHeight)
            lastRow = row;
    }
    m_pageGrid->removeWidget(JvLinkLabel2);
    m_pageGrid->addWidget(JvLinkLabel2, 0, 0, lastRow + 1, 2);
}

} // namespace freshen
