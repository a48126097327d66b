// The captions of the data module's columns, as grids and the journal show them.
#include "ColumnDisplay.h"

#include "Field.h"

#include <QHash>

namespace {

// The replicator's four parts, each with its mode, interval and period.
void addReplicationParts(QHash<QString, QString> &list)
{
    // The order is fixed by the column numbers: the text at index 0 belongs to MODE1, INTERVAL1,
    // TFROM1 and TTO1, the one at index 3 to the columns ending in 4. The words stand in the
    // genitive because each caption begins with a noun they complete, so a replacement must keep
    // that case.
    const char *const parts[] = {"журнала событий", "владельцев карт", "выданных карт", "конфигурации"};
    // Counts from 1 as the column names do, and its bound must equal the length of the array
    // above. A higher bound would read past the array's end; a fifth text without a higher bound
    // would leave its columns without captions. Each pass adds four entries, 16 in all.
    for (int part = 1; part <= 4; ++part) {
        // For part 3 this takes parts[2], "выданных карт", so REPLS.MODE3 is captioned "Режим
        // репликации выданных карт". The conversion reads the literal as UTF-8, so the source must
        // stay in that encoding.
        const QString what = QString::fromUtf8(parts[part - 1]);
        list.insert(QStringLiteral("REPLS.MODE%1").arg(part), QStringLiteral("Режим репликации ") + what);
        // The unit follows the part's name here, so it cannot be part of the shared text:
        // INTERVAL4 gives "Интервал репликации конфигурации, с", while the other three captions of
        // the part end with the name itself.
        list.insert(QStringLiteral("REPLS.INTERVAL%1").arg(part), QStringLiteral("Интервал репликации ") + what + ", с");
        list.insert(QStringLiteral("REPLS.TFROM%1").arg(part), QStringLiteral("Начало периода репликации ") + what);
        list.insert(QStringLiteral("REPLS.TTO%1").arg(part), QStringLiteral("Конец периода репликации ") + what);
    }
}

// Table.column -> caption. Ids without one are technical: a single blank
// keeps them out of record descriptions.
const QHash<QString, QString> &captions()
{
    // Filled once, on the first call, and only read afterwards. The lambda lets the generated
    // replication captions join the literal ones before the list becomes const. C++ runs such an
    // initialization once even if two threads come here together.
    static const QHash<QString, QString> list = [] {
        // Keys are the table's and the column's name in capitals, joined by a dot, and they are
        // matched with regard to case. A key entered twice raises no error: the later entry
        // replaces the earlier one. A bar inside a caption, as in "Дни недели|Пн", is kept as it
        // stands; nothing in this file splits it. Columns of one group repeat exactly the same
        // words before the bar, as the seven weekday columns of TZINTS do, so a change of that
        // wording has to be made in all of them.
        QHash<QString, QString> list = {
            {"RTYPES.NAME", "Полномочие"}, {"USERS.NAME", "Имя пользователя"}, {"USERS.PASSWRD", "Пароль"},
            {"APPS.NAME", "Приложение/модуль"}, {"COMPS.NAME", "Компьютер"}, {"WPARAMS.NAME", "Настройка"},
            {"SYSTEMS.NAME", "Система"}, {"SYSTEMS.PAR5", "Основной формат карт/ключей"},
            {"FIRMS.NAME", "Фирма"}, {"DEPARTS.NAME", "Подразделение"}, {"POSTS.NAME", "Должность"},
            {"CGROUPS.NAME", "Группа"}, {"CTYPES.NAME", "Тип карты/пропуска"},
            {"CARDS.N", "Таб. №"}, {"CARDS.NAME1", "Фамилия"}, {"CARDS.NAME2", "Имя"}, {"CARDS.NAME3", "Отчество"},
            {"CARDS.RES2", "Статус"}, {"CARDS.RES4", "Вес минимальный"}, {"CARDS.RES5", "Вес максимальный"},
            {"CARDS.DDIVORCE", "Дата увольнения"}, {"CARDS.PHOTO", "Фото"}, {"CARDS.CFIO", "ФИО"},
            {"CARDS.LGROUP", "Группа"}, {"CARDS.LFIRM", "Фирма"}, {"CARDS.LDEPARTMENT", "Подразделение"},
            {"CARDS.LPOST", "Должность"}, {"CARDS.LWGRAPH", "График работы"},
            {"CARDS.LKEYNAME", "Карта/пропуск"}, {"CARDS.DFROM", "Действует с"}, {"CARDS.DTO", "Действует по"},
            {"CARDS.LALEVEL", "Уровень доступа"}, {"CARDS.LGLEVEL", "Уровень ОПС"}, {"CARDS.LMAKET", "Макет"},
            {"KEYS.K", "№ Карты/ключа"}, {"KEYS.NAME", "Наименование"}, {"KEYS.KTYPE", "Формат"},
            {"KEYS.STOPCARD", "Стоп-карта"}, {"KEYS.USE", "Использование"},
            {"CKEYS.PCARD", "Владелец"}, {"CKEYS.CARDTYPE", "Тип"}, {"CKEYS.DFROM", "с"}, {"CKEYS.DTO", "по"},
            {"CKEYS.PALEVEL", "Уровень доступа"}, {"CKEYS.PGLEVEL", "Уровень ОПС"}, {"CKEYS.PIN", "ПИН"},
            {"CKEYS.APB", "КПВ"}, {"CKEYS.PMAKET", "Макет"}, {"CKEYS.PAR2", "Охранная"}, {"CKEYS.PAR3", "Код"},
            {"FIELDS.NAME", "Наименование поля"}, {"FIELDS.FTYPE", "Тип"}, {"VFIELDS.NAME", "Значение поля"},
            {"MAKETS.NAME", "Макет"}, {"MAKETS.W", "Ширина, мм"}, {"MAKETS.H", "Высота, мм"},
            {"CONTROLS.NAME", "Контроллер"}, {"CONTROLS.CTYPE", "Тип"}, {"CONTROLS.PAR7", "IP порт для связи с ПК"},
            {"CONTROLS.PAR9", "IP порт контроллера"}, {"CONTROLS.PAR11", "Порт для мониторинга"},
            {"CONTROLS.PAR12", "Часовой пояс"}, {"PANELS.NAME", "Панель"}, {"PANELS.PTYPE", "Тип"},
            {"PDEVICES.NAME", "Устройство"}, {"PDEVICES.DTYPE", "Тип"}, {"PCDEVS.MODE", "Режим"},
            {"PCDEVS.PAR1", "В течение"},
            {"PCCDEVS.PCDEVICE", "Подтверждение прохода от"}, {"PCCDEVS.T", "В течение"},
            {"AZONES.NAME", "Зона доступа"}, {"AZLIMITS.LIMIT", "Лимит"}, {"AGROUPS.NAME", "Группа доступа"},
            {"GZONES.NAME", "Раздел ОПС"}, {"GGROUPS.NAME", "Группа разделов"},
            {"TZONES.NAME", "Временная зона"}, {"TZINTS.NAME", "Временной интервал"}, {"TZINTS.TFROM", "с"}, {"TZINTS.MO", "Дни недели|Пн"},
            {"TZINTS.TU", "Дни недели|Вт"}, {"TZINTS.WE", "Дни недели|Ср"}, {"TZINTS.TH", "Дни недели|Чт"},
            {"TZINTS.FR", "Дни недели|Пт"}, {"TZINTS.SA", "Дни недели|Сб"}, {"TZINTS.SU", "Дни недели|Вс"},
            {"TZINTS.TTO", "по"}, {"TZINTS.HOLIDAY1", "Исключения|Праздник"}, {"TZINTS.HOLIDAY2", "Исключения|Запрещено"},
            {"HOLIDS.NAME", "Праздник"}, {"HOLIDS.D", "Дата"}, {"HOLIDS.HTYPE", "Тип"}, {"ALEVELS.NAME", "Уровень доступа"}, {"ALDEVS.ISPIN", "Исп. ПИН"},
            {"ALDEVS.PTIMEZONE", "Временная зона"}, {"GLDEVS.PTIMEZONE", "Временная зона"},
            {"GLEVELS.NAME", "Уровень ОПС"}, {"GLDEVS.PAR1", "Действие"}, {"GLDEVS.PAR2", "№"},
            {"PLANS.NAME", "План"}, {"OBJECTS.NAME", "Объект"}, {"OBJECTS.OTYPE", "Тип"},
            {"OIMAGES.ITYPE", "Состояние"}, {"OIMAGES.DIMAGE", "Изменено"},
            {"OGROUPS.NAME", "Группа объектов"}, {"OGROUPS.RES2", "Время действия"}, {"OGROUPS.RES3", "Длительность"},
            {"OGROUPS.RES4", "Допуск|Меньше на"}, {"OGROUPS.RES5", "Допуск|Больше на"},
            {"OGROUPS.RES6", "Периодичность"}, {"OGOBJS.NEWLINE", "с новой строки"},
            {"ENAMES.NAME", "Событие"}, {"ENAMES.COLOR", "Цвет"}, {"ENAMES.PRIORITY", "Приоритет"},
            {"ENAMES.ID", "Код"}, {"ENAMES.TVIEW", "Время просмотра (мс.)"}, {"ENAMES.TCHECK", "Время подтвержд. (мс.)"},
            {"ENAMES.SOUND", "Звук"},
            {"ACTIONS.NAME", "Реакция системы"}, {"ACTIONS.PAR4", "Расписание"}, {"ACTIONS.PAR5", "Клавиша"},
            {"ASTEPS.ACT", "Действие"},
            {"WGRAPHS.NAME", "График"}, {"WGDATES.DFROM", "Дата начала"},
            {"WGDAYS.TFROM", "Начало"}, {"WGDAYS.TTO", "Окончание"}, {"WGDECS.DFROM", "Начало"},
            {"WGDECS.DTO", "Окончание"}, {"WGDECS.DTYPE", "Отклонение"},
            {"WDECNAME.SNAME", "Название"}, {"WDECNAME.LNAME", "Полное название"},
            {"WDECNAME.DIGCODE", "Цифр. обозн."}, {"WDECNAME.CHCODE", "Букв. обозн."},
            {"WDECNAME.RES1", "Входит в отработано"}, {"WDECNAME.RES2", "Неявки по причинам"},
            {"WDECNAME.RES3", "Учитывать факт"}, {"WDECNAME.RES4", "Тип"}, {"WDECNAME.COLOR", "Цвет"},
            {"WGZONES.PAZONE", "Рабочая зона"},
            {"REPLS.DBPATH", "База данных для репликации"},
            {"REPLS.INITCONNECT", "Программа установки соединения"},
            {"PANELS.ADDR", "Адрес"}, {"PANELS.PAR2", "Интервал перехода в автономный режим"},
            {"PANELS.PAR4", "Одновременно обрабатывать не более"}, {"PANELS.PAR5", "Мониторинг событий не старше"},
            {"CONTROLS.PAR2", "Период опроса панелей"}, {"CONTROLS.PAR3", "Период опроса неактивных панелей"},
            {"CONTROLS.PAR5", "Период анализа активности карт"}, {"PANELS.PAR1", "неактивно"}, {"PDEVICES.ADDR", "Порт"}, {"PDEVICES.PAR1", "неактивно"},
            {"PDEVICES.PAR2", "Режим работы"}, {"PDEVICES.PAR3", "Формат карт"},
            {"PDEVICES.PAR4", "Контроль повторного входа"}, {"PDEVICES.PAR5", "Требуемое количество карт"},
            {"PDEVICES.PAR6", "Поддержка ПИН-кода"}, {"PDEVICES.PAR9", "Смещение ПИН для взятия под охрану"},
            {"PDEVICES.PAR10", "Смещение ПИН для снятия с охраны"}, {"PDEVICES.PAR11", "Порт кнопки выхода"},
            {"PDEVICES.PAR13", "Подтверждение прохода"}, {"PDEVICES.PAR14", "Режим работы"},
            {"PDEVICES.PAR18", "Постановка/снятие всех точек прохода"}, {"PDEVICES.PAR21", "Время шунтирования"},
            {"PDEVICES.PAR23", "Режим отображения"}, {"PDEVICES.PAR24", "Уровень компрессии видео"},
            {"PDEVICES.PAR30", "Длительность импульса"}, {"PDEVICES.PAR33", "Видеоидентификация событий"},
            {"PDEVICES.PAR36", "Логика работы"}, {"PDEVICES.PAR37", "Режим работы"}, {"PDEVICES.PAR38", "Тактика работы"},
            {"PDEVICES.PAR39", "Время интегрирования"},
            {"TZONES.ID", "Код"}, {"ALEVELS.ID", "Код"}, {"GLEVELS.ID", "Код"},
            {"WGDAYS.TDINFROM", "Перерыв с"}, {"WGDAYS.TDINTO", "Перерыв по"},
            {"WGDAYS.TEIN", "Допуск на ранний приход"}, {"WGDAYS.TLIN", "Допуск на поздний приход"},
            {"WGDAYS.TEOUT", "Допуск на ранний уход"}, {"WGDAYS.TLOUT", "Допуск на поздний уход"},
            {"WGDAYS.TABSENT", "Допуск на отсутствие"}, {"WGDAYS.TLABSENT", "Допуск на длит. отсутствие"},
            {"WGDAYS.EVENSTART", "Начало вечерних часов"}, {"WGDAYS.EVENSTOP", "Конец вечерних часов"},
            {"WGDAYS.NIGHTSTART", "Начало ночных часов"}, {"WGDAYS.NIGHTSTOP", "Конец ночных часов"},
            {"OGOBJS.RES3", "Время от пред. точки"}, {"OGOBJS.RES4", "Допуск (±)"}, {"OGOBJS.PRINTNAME", "Обозн."},
            {"OGOBJS.OBJECTTYPE", "Тип"},
            {"ACTIONS.EVENT", "Событие"}, {"ACTIONS.COMMENTTYPE", "Комментарий"}, {"ACTIONS.LUSER", "Пользователь"},
            {"ACTIONS.LCOMPUTER", "Компьютер"}, {"ACTIONS.APPLICATION", "Программа"},
            {"ACTIONS.PAR1", "Событие не старше, с"}, {"ACTIONS.PAR2", "Тип карты"},
            {"OGROUPS.RES7", "Периодичность|Меньше на"}, {"OGROUPS.RES8", "Периодичность|Больше на"},
            {"OGROUPS.RES10", "Учет периодичности маршрута"},
            {"SYSTEMS.PAR1", "Период опроса изменений базы данных, с"}, {"SYSTEMS.PAR3", "Скорость анимации объектов, с"},
            {"PANELS.PAR11", "Идентификатор считывателя"},
        };
        // Comes after the literal entries, so a REPLS.MODE, INTERVAL, TFROM or TTO caption written
        // in the list above would be overwritten by the generated one.
        addReplicationParts(list);
        return list;
    }();
    // Handing out a reference to the one list avoids a copy, and it also lets callers compare
    // iterators obtained from separate calls.
    return list;
}

} // namespace

// Works without a field, for callers that have only the names. It knows no blank for ids: CARDS
// and ID give "ID" here, while ApplyColumnLabel sets a single blank for the same column. CARDS and
// N give "Таб. №" in both.
QString ColumnCaption(const QString &table, const QString &column)
{
    // The second argument of value() is what comes back for an unknown key, so the result is the
    // bare column name, without the table in front of it. An empty table name gives a key such as
    // ".NAME", which is not in the list and ends the same way.
    return captions().value(table + '.' + column, column);
}

// Has three outcomes: the listed caption, a blank for an ID without one, and otherwise no change,
// so a label the field already carries survives. The field is used without a check and must not be
// null.
void ApplyColumnLabel(Field *field, const QString &table)
{
    // Uses find() rather than ColumnCaption, because that one answers an unknown column with its
    // name, and a missing caption could then not be told from a present one. The field's name has
    // to be in capitals to match.
    const auto it = captions().find(table + '.' + field->fieldName());
    // The list is asked before the name is compared with ID, and the order matters: TZONES.ID,
    // ALEVELS.ID, GLEVELS.ID and ENAMES.ID have the caption "Код" and must show it. With the tests
    // swapped they would turn blank like the technical ids.
    if (it != captions().end())
        field->setDisplayLabel(*it);
    else if (field->fieldName() == QLatin1String("ID"))
        field->setDisplayLabel(QStringLiteral(" "));
}
