#include "lsc/app/settings_page.h"

#include "common/ini/write_error.h"
#include "common/ui/error_box.h"
#include "common/ui/shell_helpers.h"
#include "lsc/app/correcting_spin_box.h"
#include "lsc/app/page_layout.h"
#include "lsc/core/product_names.h"
#include "lsc/core/startup_entry.h"
#include "lsc/core/system_words.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>

namespace lsc {

namespace {

// The longest period the resident timer takes: 93 days.
constexpr int kMaxRepeatMinutes = 133920;

template <typename Widget> Widget* Named(Widget* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QCheckBox* NamedCheckBox(const char* caption, const char* name)
{
    return Named(new QCheckBox(QString::fromUtf8(caption)), name);
}

QString ToQt(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

SettingsPage::SettingsPage(Store& store, QWidget* parent)
    : QWidget(parent), m_store(store),
      m_loadWithWindows(NamedCheckBox(Words().loadWithWindows, "loadWithWindowsCheckBox")),
      m_stayInMemory(NamedCheckBox("Don't unload from memory and scan neighborhood every:",
                                   "stayInMemoryCheckBox")),
      m_repeatMinutes(Named(new CorrectingSpinBox, "repeatMinutesSpinBox")),
      m_hideBatch(NamedCheckBox("Hide batch files windows when executing.", "hideBatchCheckBox")),
      m_showIcon(NamedCheckBox("Show icon in the system tray when running.", "showIconCheckBox")),
      m_defaultEditor(Named(new QLineEdit, "defaultEditorLineEdit")),
      m_defaultExecDir(Named(new QLineEdit, "defaultExecDirLineEdit")),
      Button1(Named(new QPushButton(QStringLiteral("Done")), "Button1")),
      Button9(Named(new QPushButton(QStringLiteral("Browse ...")), "Button9")),
      Button10(Named(new QPushButton(QStringLiteral("Browse ...")), "Button10"))
{
    m_loadWithWindows->setChecked(true);
    m_repeatMinutes->setRange(0, kMaxRepeatMinutes);
    // The spin box has no caption of its own; the check box before it and the unit after it
    // make its sentence, so that is what a screen reader says.
    m_repeatMinutes->setAccessibleName(QStringLiteral("Scan neighborhood every minutes"));
    m_defaultEditor->setMinimumWidth(377);
    if (Words().desktopEditor != nullptr)
        m_defaultEditor->setPlaceholderText(QString::fromUtf8(Words().desktopEditor));
    m_defaultExecDir->setMinimumWidth(377);
    Button9->setAccessibleName(QStringLiteral("Browse for the default editor"));
    Button10->setAccessibleName(QStringLiteral("Browse for the default directory"));

    auto* minutesLabel = Named(new QLabel(QStringLiteral("minutes.")), "minutesLabel");
    auto* editorLabel =
        Named(new QLabel(QStringLiteral("Default editor for batch files:")), "editorLabel");
    editorLabel->setBuddy(m_defaultEditor);
    auto* execDirLabel =
        Named(new QLabel(QStringLiteral("Default directory for the execution of programs or batch "
                                        "files:")),
              "execDirLabel");
    execDirLabel->setBuddy(m_defaultExecDir);

    auto* group = Named(new QGroupBox(QStringLiteral(" Program settings ")), "settingsGroupBox");
    auto* grid = new QGridLayout(group);
    // The longest row of the page; kept tight so that it fits the window's minimum width.
    auto* stayRow = new QHBoxLayout;
    stayRow->setSpacing(2);
    stayRow->addWidget(m_stayInMemory);
    stayRow->addWidget(m_repeatMinutes);
    stayRow->addSpacing(4);
    stayRow->addWidget(minutesLabel);
    stayRow->addStretch(1);
    grid->addWidget(m_loadWithWindows, 0, 0, 1, 2);
    grid->addLayout(stayRow, 1, 0, 1, 2);
    grid->addWidget(m_hideBatch, 2, 0, 1, 2);
    grid->addWidget(m_showIcon, 3, 0, 1, 2);
    grid->setRowMinimumHeight(4, 8);
    grid->addWidget(editorLabel, 5, 0, 1, 2);
    grid->addWidget(m_defaultEditor, 6, 0);
    grid->addWidget(Button9, 6, 1);
    grid->addWidget(execDirLabel, 7, 0, 1, 2);
    grid->addWidget(m_defaultExecDir, 8, 0);
    grid->addWidget(Button10, 8, 1);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(9, 1);

    LayOutGroupAboveDoneButton(this, group, Button1);

    connect(Button1, &QPushButton::clicked, this, &SettingsPage::Button1Click);
    connect(Button9, &QPushButton::clicked, this, &SettingsPage::Button9Click);
    connect(Button10, &QPushButton::clicked, this, &SettingsPage::Button10Click);
}

void SettingsPage::SettingsToScreen()
{
    const SettingsHalf& record = m_store.Settings();
    m_loadWithWindows->setChecked(record.LoadWithWindows);
    m_stayInMemory->setChecked(record.StayInMemory);
    m_repeatMinutes->setValue(std::clamp(record.RepeatMinutes, 0, kMaxRepeatMinutes));
    m_hideBatch->setChecked(record.HideBatch);
    m_showIcon->setChecked(record.ShowIcon);
    m_defaultEditor->setText(ToQt(EditorToScreen(Words(), record.DefaultEditor)));
    m_defaultExecDir->setText(ToQt(record.DefaultExecDir));
}

void SettingsPage::ScreenToSettings()
{
    SettingsHalf& record = m_store.Settings();
    record.LoadWithWindows = m_loadWithWindows->isChecked();
    record.StayInMemory = m_stayInMemory->isChecked();
    // The text as typed, not the value the box last accepted: a box that the user emptied
    // gives 0, as a spin edit without a number does.
    bool isNumber = false;
    const int minutes = m_repeatMinutes->cleanText().toInt(&isNumber);
    record.RepeatMinutes = isNumber ? minutes : 0;
    record.HideBatch = m_hideBatch->isChecked();
    record.ShowIcon = m_showIcon->isChecked();
    record.DefaultEditor = EditorFromScreen(Words(), m_defaultEditor->text().toStdString());
    record.DefaultExecDir = m_defaultExecDir->text().toStdString();
}

void SettingsPage::ApplySettings()
{
    ScreenToSettings();
    m_store.SaveSettings();
    SyncStartupEntry(m_store.Settings());
    emit SettingsApplied();
}

void SettingsPage::ReloadSettings()
{
    m_store.LoadSettings();
    SettingsToScreen();
}

void SettingsPage::Button1Click()
{
    // A refused write ends the action here: the user sees why and stays on the page with the
    // edits still in place, so that nothing typed is lost.
    try {
        ApplySettings();
    } catch (const ini::WriteError& error) {
        ui::ShowErrorBox(this, QString::fromLatin1(kApplicationTitle),
                         QString::fromStdString(error.what()));
        return;
    }
    emit DonePressed();
}

void SettingsPage::Button9Click()
{
    const QString file =
        ui::BrowseForFile(this, QString(), QString::fromUtf8(Words().editorFilter));
    if (!file.isEmpty())
        m_defaultEditor->setText(file);
}

void SettingsPage::Button10Click()
{
    // Cancelling gives an empty folder, and it replaces the edit all the same.
    m_defaultExecDir->setText(
        ui::BrowseForFolder(this, QStringLiteral("Select a folder"), ui::kAnyFolder));
}

} // namespace lsc
