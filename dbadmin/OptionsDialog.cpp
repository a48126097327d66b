/*
 * Fills the application's confirmation box with a titled group of two check boxes, described by a
 * table of UTF-8 literals, and turns the answer into two flags. Each text function returns a
 * static table, so its reference stays valid; the constructor builds the widgets from such a
 * table, and Ask shows the box and reads them back.
 */
#include "OptionsDialog.h"

#include "Dialogs.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Explanations sit under their check box, indented past its box.
constexpr int labelIndent = 24;
constexpr int boxIndent = 8;

void addOption(QVBoxLayout *layout, QCheckBox *box, const char *label)
{
    auto *row = new QVBoxLayout;
    row->setSpacing(0);
    row->setContentsMargins(boxIndent, 0, 0, 0);
    row->addWidget(box);
    auto *explanation = new QLabel(QString::fromUtf8(label));
    // The row is already shifted by 8, so the label adds 24 - 8 = 16 to stand at 24. Changing
    // boxIndent moves the box and leaves the explanation in place.
    explanation->setContentsMargins(labelIndent - boxIndent, 0, 0, 0);
    row->addWidget(explanation);
    layout->addLayout(row);
}

} // namespace

const TOptionsDialogText &ValidationOptionsText()
{
    static const TOptionsDialogText text = {
        "Проверка",
        "Укажите параметры проверки:",
        "Параметры проверки",
        "Проверка структуры базы данных",
        "(полная проверка целостности базы данных)",
        true,
        "Проверка и исправление ссылок в базе данных",
        "(исправление неверных ссылок - \nтребуется только при ошибках архивирования)",
        false,
    };
    return text;
}

const TOptionsDialogText &ServerOptionsText()
{
    // The first box is worded as caching, the inverse of TServerOptions::forcedWrites: its default
    // true matches forcedWrites = false, so the flag has to be negated when carried over.
    static const TOptionsDialogText text = {
        "Оптимизация SQL-Сервера",
        "Укажите параметры оптимизации:",
        "Параметры оптимизации",
        "Включить кэширование при работе с базой данных",
        "(значительно ускоряет работу с БД, но рекомендуется \nтолько при безотказной работе сервера)",
        true,
        "Настроить конфигурацию SQL-сервера",
        "(IP-порты, буфера и пр.)",
        true,
    };
    return text;
}

TOptionsDialog::TOptionsDialog(const TOptionsDialogText &text)
    : m_box(CreateAppMessageDialog(QString::fromUtf8(text.prompt), QMessageBox::Question,
                                   QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok))
{
    m_box->setWindowTitle(QString::fromUtf8(text.caption));
    auto *group = new QGroupBox(QString::fromUtf8(text.group));
    auto *layout = new QVBoxLayout(group);
    m_first = new QCheckBox(QString::fromUtf8(text.first));
    m_first->setChecked(text.firstDefault);
    m_second = new QCheckBox(QString::fromUtf8(text.second));
    m_second->setChecked(text.secondDefault);
    addOption(layout, m_first, text.firstLabel);
    addOption(layout, m_second, text.secondLabel);
    PlaceUnderPrompt(*m_box, group);
}

TOptionsDialog::~TOptionsDialog() = default;

bool TOptionsDialog::Ask(bool &first, bool &second)
{
    // Any answer but OK leaves first and second as the caller passed them.
    if (m_box->exec() != QMessageBox::Ok)
        return false;
    first = m_first->isChecked();
    second = m_second->isChecked();
    return true;
}
