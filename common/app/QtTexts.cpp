#include "QtTexts.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

namespace {

// Qt 6 asks for the file type names ("Folder", "File") under a context
// that the shipped Russian translation does not have yet; it has the same
// texts under the file dialog's context.
class FileTypeTexts : public QTranslator
{
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *, int n) const override
    {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return QString();
        const QString text = QCoreApplication::translate("QFileDialog", sourceText, nullptr, n);
        return text == QLatin1String(sourceText) ? QString() : text;
    }
};

// A calendar takes the Russian locale as it is first shown, unless its
// owner chose one: only calendars, since the default locale also parses
// and formats numbers.
class CalendarLocale : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish)
            if (auto *calendar = qobject_cast<QCalendarWidget *>(watched);
                calendar && !calendar->testAttribute(Qt::WA_SetLocale))
                calendar->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
        return false;
    }
};

} // namespace

void LoadQtTexts()
{
    static QPointer<QTranslator> translator;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || translator)
        return;
    translator = new QTranslator(app);
    if (translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    QCoreApplication::installTranslator(new FileTypeTexts(app));
    if (qobject_cast<QApplication *>(app))
        app->installEventFilter(new CalendarLocale(app));
}
