/*
 * Translates the numeric codes of the system (events, comments, tables, panels, modes and others)
 * into Russian display names, and answers which category an event belongs to and which comments it
 * may carry. Dense code sets are arrays indexed by the code and read through one bounds-checked
 * helper; sparse ones are hashes or numbered lists. Event and card type names can be replaced at
 * run time: the replacements live in two process-wide, mutex-guarded maps that are consulted after
 * the built-in name is found. A code outside its set gives an empty string, while an unnamed event
 * or comment code inside its range gets a numbered text.
 */
#include "CommonNames.h"
#include "CommonTime.h"

#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <span>

namespace {

using Names = std::span<const char *const>;

// Reads a name by its position, so in the arrays passed here the order of the entries is the code:
// inserting or removing one in the middle renames all codes after it. New names belong at the end.
// A negative code or one past the end gives an empty string, which lets callers pass unchecked
// database values.
QString pick(Names names, int code)
{
    if (code < 0 || code >= int(names.size()))
        return {};
    return QString::fromUtf8(names[code]);
}

// Process-wide replacements of single names (SetEventName, SetCardTypeName).
class NameOverrides
{
public:
    // A second call for the same code replaces the first name. An entry is never removed, and an
    // empty name is stored like any other, so it shows as empty and does not bring the built-in
    // name back.
    void set(int code, const QString &name)
    {
        QMutexLocker locker(&m_lock);
        m_names.insert(code, name);
    }
    QString get(int code, const QString &fallback) const
    {
        // The result is copied out while the lock is still held, so a concurrent set() cannot
        // change the map under the lookup.
        QMutexLocker locker(&m_lock);
        return m_names.value(code, fallback);
    }

private:
    // Mutable because the const get() has to lock it too.
    mutable QMutex m_lock;
    QHash<int, QString> m_names;
};

// The map is created on first use, which C++ makes thread-safe and independent of the order in
// which static objects of other files are initialized.
NameOverrides &eventOverrides()
{
    static NameOverrides overrides;
    return overrides;
}

// Kept apart from the event names because both sets count from 0: event 3 and card type 3 are
// different names.
NameOverrides &cardTypeOverrides()
{
    static NameOverrides overrides;
    return overrides;
}

// One program or library under three names, which GetAppName selects by kind 0, 1 and 2 in the
// order of the fields.
struct AppEntry
{
    const char *display;
    const char *internal;
    // Empty for entries that have no such name, so an empty result for kind 2 does not mean that
    // the index is wrong.
    const char *apps;
};

// The position is the index that GetAppName takes, so the order must stay as it is.
constexpr AppEntry apps[] = {
    {"Система", "Gardix", "SYSTEM"},
    {"Протокол контроллеров", "GardixLib", ""},
    {"Картотека", "Cards", "CARDS"},
    {"Сервер", "Server", "SERVER"},
    {"Конфигуратор", "Config", "CONFIG"},
    {"Мониторинг", "Vistor", "VISTOR"},
    {"Отчёты", "Reports", "REPORTS"},
    {"Коммандер", "Kandrel", "KANDREL"},
    {"Библиотека отчётов", "Lodrin", ""},
    {"Диагностика", "Quimel", ""},
    {"Экспорт", "Zentor", ""},
    {"Служба сервера", "ServerService", ""},
    {"Учёт рабочего времени", "WorkTime", "WORKTIME"},
    {"Менеджер базы данных", "Basmar", "BASMAR"},
    {"Реакции", "Actions", "ACTIONS"},
    {"Репликатор", "Replicator", "REPLICATOR"},
    {"Настольный считыватель", "DeskReader", ""},
    {"Редактор планов", "PlanEditor", "PLANS"},
};

// Journal events by code; codes without a name of their own read "Событие N".
constexpr int eventCount = 150;
// The hash is built on the first call and only read afterwards, so it needs no lock. Its keys also
// decide which codes eventTypeOf() accepts: a code added here must fit one of the ranges there, or
// it falls into category 0. It must also stay below eventCount, or GetEventName never shows it.
const QHash<int, const char *> &eventNames()
{
    static const QHash<int, const char *> names = {
        {0, "Нет события"},
        {1, "Неверный пароль оператора"},
        {2, "Вход оператора заблокирован"},
        {3, "Запуск программы"},
        {4, "Завершение программы"},
        {5, "Изменение базы данных"},
        {8, "Команда оператора"},
        {9, "Сообщение оператора"},
        {16, "Запись конфигурации"},
        {17, "Запись карт"},
        {19, "Чтение конфигурации"},
        {20, "Чтение карт"},
        {28, "Выдача ключа"},
        {29, "Изъятие ключа"},
        {30, "Действие оператора"},
        {32, "Продление ключа"},
        {33, "Блокировка ключа"},
        {50, "Считан ключ"},
        {90, "Состояние панели"},
        {91, "Портативный считыватель"},
        {100, "Проход разрешён"},
        {101, "Проход запрещён"},
        {102, "Срабатывание входа"},
        {103, "Включение выхода"},
        {104, "Восстановление входа"},
        {105, "Выключение выхода"},
        {106, "Неисправность входа"},
        {107, "Импульс выхода"},
        {108, "Вход: тревога"},
        {109, "Вход: норма"},
        {110, "Вход после прохода"},
        {111, "Вход без прохода"},
        {112, "Вход: связанный вход"},
        {114, "Проход не подтверждён"},
        {115, "Нажата кнопка выхода"},
        {116, "Проход подтверждён"},
        {117, "Пожар"},
        {118, "Тревога"},
        {119, "Неисправность"},
        {120, "Постановка зоны на охрану"},
        {121, "Снятие зоны с охраны"},
        {122, "Постановка на охрану"},
        {123, "Снятие с охраны"},
        {124, "Невзятие на охрану"},
        {125, "Состояние шлейфа"},
        {126, "Системное событие"},
        {127, "Команда выходу"},
        {128, "Команда зоне доступа"},
        {129, "Команда группе доступа"},
        {130, "Команда панели"},
        {131, "Команда шлейфу"},
        {132, "Команда охранной зоне"},
        {133, "Команда охранной группе"},
        {135, "Реакция"},
        {136, "Проход по кнопке"},
        {137, "Проход"},
        {138, "Нарушение антипассбэка"},
        {139, "Поставлено на охрану"},
        {140, "Снято с охраны"},
    };
    return names;
}

// Categories of events (GetEventType) and their names.
constexpr const char *eventTypes[] = {
    "Системные", "Операторы", "Аппаратура", "Доступ", "Входы и выходы", "Охрана", "Команды",
};

// Returns an index into eventTypes. The lookup above the ranges matters because they span unnamed
// codes: 134 lies within 127 to 135 but has no name, so it gives 0, not 6. Only built-in names
// count here; a name given through SetEventName does not move a code into a category.
int eventTypeOf(int event)
{
    // A code the system never writes goes with the system's own events
    // (category 0), which no list or filter offers.
    if (!eventNames().contains(event))
        return 0;
    if (event >= 1 && event <= 9)
        return 1;
    // Event 124 is taken here although its neighbours 117 to 123 and 125 belong to category 5,
    // whose test below leaves it out.
    if ((event >= 16 && event <= 20) || event == 90 || event == 91 || event == 124)
        return 2;
    // The range 28 to 50 takes in the key operations as well as event 50; the passage events are
    // picked one by one because 102 to 112 and 115 belong to category 4.
    if ((event >= 28 && event <= 50) || event == 100 || event == 101 || event == 114
        || event == 116 || (event >= 136 && event <= 138))
        return 3;
    if ((event >= 102 && event <= 112) || event == 115)
        return 4;
    if ((event >= 117 && event <= 123) || event == 125 || event == 139 || event == 140)
        return 5;
    if (event >= 127 && event <= 135)
        return 6;
    // Named codes that no range claims end here, such as 0 and 126.
    return 0;
}

// Indexed by the status code, 0 to 3.
constexpr const char *eventStatuses[] = {"Норма", "Тревога", "Сообщение", "Ошибка"};

// Comment types by code; codes without a name of their own read "Комментарий N".
constexpr int commentCount = 240;
// Several codes share one text, for example 61 and 100 or 12 and 17, so a name cannot be turned
// back into its code. Which of them fits a row depends on its event, see commentsOfEvent(). Codes
// must stay below commentCount to be shown.
const QHash<int, const char *> &commentNames()
{
    static const QHash<int, const char *> names = {
        {0, "Нет"},
        {1, "Неверный пароль"},
        {2, "Блокировка входа"},
        {3, "Запуск"},
        {4, "Завершение"},
        {6, "Добавление"},
        {7, "Изменение"},
        {8, "Удаление"},
        // What a configuration command reads or writes (its EVOUT code).
        {10, "Вся конфигурация"},
        {11, "Параметры оборудования"},
        {12, "Карты"},
        {14, "Временные зоны"},
        {15, "События"},
        {16, "Вся конфигурация"},
        {17, "Карты"},
        {19, "Временные зоны"},
        {20, "Уровни доступа"},
        {30, "Регистрация"},
        {31, "Установка часов"},
        {34, "Параметры оборудования"},
        {45, "Закрытие программ комплекса"},
        {46, "Охранная зона"},
        {47, "Шлейф"},
        {48, "Считыватель"},
        {49, "Прежнее время часов"},
        {50, "Перезапуск панели"},
        {51, "Панель не отвечает"},
        {52, "Панель снова отвечает"},
        {53, "Отключение питания"},
        {54, "Вскрытие корпуса"},
        {55, "Корпус закрыт"},
        {56, "Разряд батареи"},
        {57, "Батарея в норме"},
        {58, "Неисправность линии"},
        {59, "Линия в норме"},
        {60, "Короткое замыкание"},
        {61, "Обрыв"},
        {62, "Норма"},
        {63, "Маскирование"},
        {64, "Саботаж"},
        {70, "По ключу"},
        {71, "По ключу и ПИН-коду"},
        {72, "По ПИН-коду"},
        {74, "По команде оператора"},
        {75, "По двум ключам"},
        {76, "С подтверждением"},
        {77, "Свободный проход"},
        {78, "По ПИН-коду, ждёт подтверждения"},
        {79, "Подтверждение не пришло"},
        {80, "Ждёт подтверждения"},
        {81, "Штрих-код"},
        {83, "Прерван следующим проходом"},
        {84, "Неверный ПИН-код"},
        {85, "Нет доступа"},
        {86, "Срок действия истёк"},
        {87, "Ключ заблокирован"},
        {88, "Ключ не зарегистрирован"},
        {89, "Вне временной зоны"},
        {90, "Антипассбэк"},
        {91, "Лимит зоны"},
        {92, "Нет подтверждения"},
        {93, "Считыватель заблокирован"},
        {94, "Зона на охране"},
        {95, "На охране"},
        {96, "Снят с охраны"},
        {97, "Тревога"},
        {98, "Пожар"},
        {99, "Неисправность"},
        {100, "Обрыв"},
        {101, "Короткое замыкание"},
        {102, "Саботаж"},
        {103, "Норма"},
        {104, "Задержка"},
        {105, "Невзятие"},
        {106, "Восстановление"},
        {108, "Пропущен оператором"},
        {109, "Ключ посетителя"},
        {110, "Ключ остановлен"},
        {111, "Ключ с лимитом проходов"},
        {112, "Тревога входа"},
        {113, "Тревога выхода"},
        {114, "Тревога периметра"},
        {115, "Тревожная кнопка"},
        {116, "Технологическая тревога"},
        {117, "Обход зоны"},
        {118, "Отмена обхода"},
        {119, "Проверка"},
        {120, "Проверка завершена"},
        // Commands by their EVOUT code: a reaction's row (event 135) and
        // the operator's command rows name them.
        {122, "Сброс антипассбэка"},
        {123, "Установка антипассбэка"},
        {128, "Шлейф"},
        {129, "Охранная зона"},
        {131, "Включение"},
        {132, "Выключение"},
        {133, "Импульс"},
        {134, "Запуск программы управления"},
        {139, "Рабочий режим"},
        {140, "Открыть зону"},
        {141, "Закрыть зону"},
        {147, "Зона в рабочий режим"},
        {148, "Открыть группу"},
        {149, "Закрыть группу"},
        {155, "Группа в рабочий режим"},
        {156, "Снять шлейф с охраны"},
        {157, "Взять шлейф под охрану"},
        {158, "Мгновенно взять шлейф под охрану"},
        {163, "Шлейф в рабочий режим"},
        {164, "Снять зону с охраны"},
        {165, "Взять зону под охрану"},
        {166, "Мгновенно взять зону под охрану"},
        {171, "Охранная зона в рабочий режим"},
        {172, "Снять группу с охраны"},
        {173, "Взять группу под охрану"},
        {174, "Мгновенно взять группу под охрану"},
        {179, "Охранная группа в рабочий режим"},
        {180, "По коду"},
        {181, "Ключ не активен"},
        {182, "Дверь не закрыта"},
        {183, "Зона переполнена"},
        // Portable-reader rows, by what the key read is.
        {191, "Контрольная точка"},
        {192, "Стоп-карта"},
        {193, "Норма"},
        {194, "Ключ"},
        {195, "Неизвестный ключ"},
        {200, "Нет места на диске базы данных"},
        {210, "Часы панели сброшены"},
        {211, "Память событий переполнена"},
        {213, "Ошибка конфигурации"},
        {218, "Разовый ключ погашен"},
        {219, "Тест шлейфа"},
        {230, "Шлейф отключён"},
    };
    return names;
}

// A run of comment codes with both ends included; a single code has first equal to last, as in
// {34, 34}.
struct CommentRange
{
    int first;
    int last;
};

// Comment types that each event may carry; every event may carry 0.
QList<CommentRange> commentsOfEvent(int event)
{
    // The ranges may cover codes without a name of their own: 10 to 20 includes 13 and 18, which
    // then read as numbered comments. Comment 0 is not listed, since IsCommentOfEvent accepts it
    // before it asks for the ranges.
    switch (event) {
    case 1: case 2: return {{1, 3}};
    case 3: case 4: return {{3, 4}};
    case 5: return {{6, 8}};
    case 16: case 19: return {{10, 20}, {34, 34}};
    case 29: return {{218, 218}};
    case 30: return {{45, 48}};
    case 90: return {{31, 31}, {49, 59}, {210, 213}};
    case 91: return {{15, 15}, {30, 31}, {49, 49}, {191, 195}};
    // Code 82 is left out between the two ranges, so it is refused for this event.
    case 100: return {{70, 81}, {83, 83}, {108, 111}, {180, 180}};
    case 101: return {{81, 81}, {84, 94}, {109, 111}, {181, 183}};
    case 102: case 103: case 104: case 105: return {{131, 132}};
    case 106: return {{60, 64}};
    case 114: return {{79, 79}, {83, 83}};
    case 117: case 118: case 119: case 120: case 121: case 122: case 123:
    case 139: case 140: return {{95, 96}, {128, 129}};
    case 125: return {{95, 120}, {219, 219}, {230, 230}};
    case 126: return {{122, 123}, {200, 200}};
    // From here the command events split the codes 131 to 179 into adjacent blocks, one block per
    // kind of target, with no code in two of them.
    case 127: return {{131, 139}};
    case 128: return {{140, 147}};
    case 129: return {{148, 155}};
    case 131: return {{156, 163}};
    case 132: return {{164, 171}};
    case 133: return {{172, 179}};
    // A reaction can carry the codes of all the command blocks above, plus 122 to 130. If a block
    // grows past 179, this range has to grow with it.
    case 135: return {{122, 179}};
    // An event without a case, such as 130, accepts no comment but 0.
    default: return {};
    }
}

// The number is stored beside the name because table numbers have gaps (2 and 15, for instance),
// so the position cannot serve as the code.
struct TableEntry
{
    int number;
    const char *name;
};

// GetTableName returns the first match, so a number must appear only once; the order itself does
// not matter.
constexpr TableEntry tables[] = {
    {1, "Типы прав"}, {3, "Пользователи"}, {4, "Компьютеры"}, {5, "Журнал событий"},
    {6, "Фирмы"}, {7, "Отделы"}, {8, "Должности"}, {9, "Группы владельцев"},
    {10, "Владельцы карт"}, {11, "Дополнительные поля"}, {12, "Значения полей"},
    {13, "Ключи"}, {14, "Выданные ключи"}, {16, "Макеты карт"}, {17, "Объекты макетов"},
    {18, "Панели"}, {19, "Устройства"}, {20, "Объекты"}, {21, "Изображения объектов"},
    {22, "Планы"}, {23, "Объекты планов"}, {24, "Праздники"}, {25, "Временные зоны"},
    {26, "Интервалы временных зон"}, {27, "Уровни доступа"}, {28, "Устройства уровней доступа"},
    {29, "Зоны доступа"}, {30, "Входы в зоны доступа"}, {31, "Выходы из зон доступа"},
    {32, "Названия событий"}, {33, "Графики работы"}, {34, "Даты графиков"},
    {35, "Дни графиков"}, {36, "Зоны графиков"}, {40, "Присутствие в зонах"},
    {42, "Группы доступа"}, {43, "Зоны групп доступа"}, {46, "Отклонения"},
    {47, "Типы карт"}, {48, "Команды"}, {49, "События мониторинга"}, {50, "Контроллеры"},
    {51, "Связи устройств"}, {52, "Система"}, {53, "Информация сервера"}, {54, "Приложения"},
    {57, "Группы объектов"}, {58, "Объекты групп"}, {60, "Активные пользователи"},
    {61, "Параметры"}, {62, "Подтверждающие устройства"}, {63, "Ограничения зон"},
    {64, "Ключи панелей"}, {65, "Виды отклонений"}, {66, "Уровни охраны"},
    {67, "Устройства уровней охраны"}, {68, "Охранные зоны"}, {69, "Устройства охранных зон"},
    {70, "Связи постановки"}, {71, "Связи снятия"}, {72, "Связи тревоги"},
    {73, "Связи видео"}, {74, "Охранные группы"}, {75, "Зоны охранных групп"},
    {76, "Реакции"}, {77, "Шаги реакций"}, {95, "Видеокадры"}, {99, "Репликация"},
};

// Indexed by the connection type from 0; a reserved entry keeps its place so that the types after
// it hold their codes.
constexpr const char *contTypes[] = {
    "RS-232/RS-485", "RS-232 без идентификации", "Ethernet (TCP)", "GSM-модем",
    "RS-485 LORVANT", "RS-485 VM3100", "Ethernet (UDP)", "Korvanel",
    "Интерфейс ОПС", "Интерфейс ОПС (резерв)", "Видеосистема ITV", "Сканер штрих-кода",
    "Видеоустройства", "Весовые приборы",
};

// The type codes run from 0 to 30 in this order, and models of one family are not all adjacent, so
// a new model goes at the end and not beside its relatives.
constexpr const char *panelTypes[] = {
    "GARDIX Q5", "GARDIX Q5X", "GARDIX Q5T", "GARDIX Q5TX", "GARDIX Q3(T)", "GARDIX Q5XX",
    "GARDIX L-11", "Видеоплата ITV", "GARDIX N-12", "GARDIX N-16", "GARDIX GX-V", "Korvanel",
    "GARDIX Q7", "GARDIX Q7X", "GARDIX-GSM N-12", "GARDIX-GSM N-16", "Сканер штрих-кода",
    "IP-камера", "Web-камера", "Весоизмеритель", "LORVANT K04", "LORVANT K04X",
    "LORVANT K04T", "LORVANT K04TX", "LORVANT K02", "LORVANT K02X", "LORVANT K08",
    "LORVANT K08X", "LORVANT K01", "LORVANT K01X", "VM3100NET",
};

// Code 0 is the general word for a device; the specific kinds start at 1.
constexpr const char *deviceTypes[] = {
    "Устройство", "Считыватель", "Вход", "Выход", "Кнопка выхода", "Шлейф", "Клавиатура",
    "Камера", "Весы",
};

// Kinds from 0 up. Some kinds name one aspect of an object that also has a plain kind: the access
// zone is 3, and its entry, exit and presence are 9, 10 and 11. Negative kinds are looked up in
// the array below.
constexpr const char *objectTypes[] = {
    "Панель", "Устройство", "План", "Зона доступа", "Группа доступа", "Считыватель",
    "Охранная зона", "Охранная группа", "Шлейф", "Зона доступа (вход)", "Зона доступа (выход)",
    "Зона доступа (присутствие)", "Группа доступа (вход)", "Группа доступа (выход)",
    "Группа доступа (присутствие)", "Охранная зона (постановка)", "Охранная зона (снятие)",
    "Охранная зона (тревога)", "Охранная зона (состояние)", "Охранная группа (постановка)",
    "Охранная группа (снятие)", "Охранная группа (тревога)", "Охранная группа (состояние)",
    "Реакция", "Камера", "Весы", "Клавиатура", "Группа объектов", "Маршрут", "Запрос",
    "Ключ",
};

// Kinds -13 .. -1.
constexpr const char *negativeObjectTypes[] = {
    "Кнопка", "Вход", "Выход", "Считыватель", "Уровень доступа", "Уровень охраны",
    "Уровень", "Оператор", "Система", "Контроллер", "Группа объектов", "Компьютер",
    "Портативный считыватель",
};

// The order follows the cases 0 to 4 of GetKeyText and SetKeyText. Negative types, which mean raw
// bytes there, have no name here.
constexpr const char *keyTypes[] = {
    "Шестнадцатеричный", "Wiegand-26", "Десятичный", "Touch Memory", "BCD",
};
constexpr const char *useKeys[] = {
    "Пропуск", "Ключ оператора", "Ключ охраны", "Служебный ключ", "Ключ обхода",
};
constexpr const char *personGuest[] = {"Сотрудник", "Посетитель"};
constexpr const char *fieldTypes[] = {"Строка", "Число", "Дата", "Список", "Флажок"};
constexpr const char *readerModes[] = {
    "Обычный", "Только ключ", "Ключ и ПИН-код", "Открыт", "Закрыт",
};
constexpr const char *apbModes[] = {"Выключен", "Мягкий", "Жёсткий"};
constexpr const char *confirmModes[] = {
    "Без подтверждения", "Подтверждение оператором", "Два ключа",
};
constexpr const char *shleifTypes[] = {"Охранный", "Пожарный", "Тревожный", "Технологический"};
constexpr const char *shleifActions[] = {"Нет", "Постановка", "Снятие", "Постановка и снятие"};
constexpr const char *pyronixTypes[] = {"Нет", "Клавиатура", "Клавиатура со считывателем"};
constexpr const char *videoCamTypes[] = {"Аналоговая", "IP-камера", "Web-камера"};
// The last two entries are uses of a door contact and an exit button, numbered together with the
// switching modes.
constexpr const char *outModes[] = {
    "Нет", "Включить", "Импульс", "Выключить", "Переключить", "Мигание", "Тревога", "Сброс",
    "Датчик двери", "Кнопка выхода",
};
constexpr const char *holidayTypes[] = {"Праздничный день", "Рабочий день"};
constexpr const char *pathPeriods[] = {"Без периода", "Ежедневно", "Еженедельно"};
// Reaction step kinds (ASTEPS.ACT), by their code.
constexpr const char *actionTypes[] = {
    "Показ изображения", "Звуковой сигнал", "Задержка", "Управление реакцией", "Система",
    "Управление устройством", "Подключенное устройство", "Управление зоной доступа", "Управление группой доступа",
    "Управление шлейфом", "Управление зоной охраны", "Управление группой охраны", "Запись события в журнал",
    "Управление КПВ", "Запуск скрипта",
};
constexpr const char *decWork[] = {"Неявка", "Явка"};
// These are short marks and not full words, so callers get the mark itself as the name.
constexpr const char *decTab[] = {"Я", "Н", "В", "Б", "ОТ", "К", "ПР"};
constexpr const char *decTypes[] = {"Отметка дня", "Изменение графика"};
constexpr const char *decKinds[] = {"Без изменений", "Вычесть", "Добавить", "Заменить"};
constexpr const char *cardTypes[] = {"Постоянная", "Временная", "Гостевая", "Разовая"};
// Only the first three codes have fixed names; for a higher code GetTimeZoneName returns an empty
// string.
constexpr const char *timeZones[] = {"Не задана", "Никогда", "Всегда"};
constexpr const char *accessLevels[] = {"Не задан", "Нет доступа", "Полный доступ"};
constexpr const char *noYes[] = {"Нет", "Да"};
// Starts with Sunday at position 0, while GetDayOfWeekName counts days from 1.
constexpr const char *daysOfWeek[] = {
    "Воскресенье", "Понедельник", "Вторник", "Среда", "Четверг", "Пятница", "Суббота",
};
constexpr const char *timeOuts[] = {"Обмен по линии", "Запись события"};

// Function keys F1..F12 (virtual key codes 0x70..0x7B) alone and with each modifier.
constexpr int shortcutModifiers[] = {0, 0x2000, 0x4000, 0x8000};

} // namespace

// The first argument is ignored, here and in the other functions that leave it unnamed. An unknown
// index and an unknown kind both give an empty string.
QString GetAppName(int, int index, int kind)
{
    if (index < 0 || index >= int(std::size(apps)))
        return {};
    const AppEntry &entry = apps[index];
    switch (kind) {
    case 0: return QString::fromUtf8(entry.display);
    case 1: return QString::fromUtf8(entry.internal);
    case 2: return QString::fromUtf8(entry.apps);
    default: return {};
    }
}

QString GetAppInternalName(const QString &programFile)
{
    // Drops the directory and only the last suffix: "/opt/Cards.v2.exe" gives "Cards.v2". The
    // result is not checked against the application table.
    return QFileInfo(programFile).completeBaseName();
}

// The bound for walking the event codes, 0 to 149. It is not the number of named events, so a walk
// also meets codes that read as numbered ones.
int GetNEvents(int)
{
    return eventCount;
}

// A replacement wins over both the built-in and the numbered text, but the range check comes
// first, so a replacement for code 150 is never shown. Without one, event 6 reads "Событие 6".
QString GetEventName(int, int event)
{
    if (event < 0 || event >= eventCount)
        return {};
    // A missing key yields a null pointer, which selects the numbered text on the next line.
    const char *name = eventNames().value(event);
    const QString text = name ? QString::fromUtf8(name) : QStringLiteral("Событие %1").arg(event);
    return eventOverrides().get(event, text);
}

// Takes effect for the whole process at the next GetEventName call. The code is not checked here.
void SetEventName(int, int event, const QString &name)
{
    eventOverrides().set(event, name);
}

// Categories depend only on the code, so renaming an event leaves its category unchanged.
int GetEventType(int, int event)
{
    return eventTypeOf(event);
}

QString GetEventTypeName(int, int type)
{
    return pick(eventTypes, type);
}

QString GetEventStatusName(int, int status)
{
    return pick(eventStatuses, status);
}

// The bound for walking the comment codes, 0 to 239, unnamed ones included.
int GetNComments(int)
{
    return commentCount;
}

// Works like GetEventName but has no replacements: code 5 reads "Комментарий 5", and 240 gives an
// empty string.
QString GetCommentName(int, int commentType)
{
    if (commentType < 0 || commentType >= commentCount)
        return {};
    const char *name = commentNames().value(commentType);
    return name ? QString::fromUtf8(name) : QStringLiteral("Комментарий %1").arg(commentType);
}

bool IsCommentOfEvent(int, int event, int commentType)
{
    // Has to come before the ranges, none of which contains 0; without it a row with no comment
    // would be refused. It holds even for an unknown event.
    if (commentType == 0)
        return true;
    const auto ranges = commentsOfEvent(event);
    // One matching range is enough. Event 100 with comment 83 passes through the single-code range
    // {83, 83}, while comment 84 matches none and is refused.
    return std::any_of(ranges.begin(), ranges.end(), [commentType](const CommentRange &r) {
        return commentType >= r.first && commentType <= r.last;
    });
}

QString GetTableName(int, int table)
{
    // A linear search is enough for this short list, and a number that is not in it falls through
    // to the empty string.
    for (const TableEntry &entry : tables)
        if (entry.number == table)
            return QString::fromUtf8(entry.name);
    return {};
}

QString GetContTypeName(int, int type) { return pick(contTypes, type); }
QString GetPanelTypeName(int, int type) { return pick(panelTypes, type); }
QString GetDeviceTypeName(int, int kind) { return pick(deviceTypes, kind); }

QString GetObjectTypeName(int, int kind)
{
    // Shifts -13..-1 onto positions 0..12: kind -1 becomes 12, the last entry, and -14 becomes -1,
    // which pick() refuses. The shift uses the size of the array, so a further negative kind must
    // be added at the front to keep the others in place.
    if (kind < 0)
        return pick(negativeObjectTypes, kind + int(std::size(negativeObjectTypes)));
    return pick(objectTypes, kind);
}

QString GetKeyTypeName(int, int type) { return pick(keyTypes, type); }
QString GetUseKeyName(int, int use) { return pick(useKeys, use); }
QString GetPersonGuestName(int, int code) { return pick(personGuest, code); }
QString GetFieldTypeName(int, int type) { return pick(fieldTypes, type); }
QString GetReaderModeName(int, int mode) { return pick(readerModes, mode); }
QString GetAPBModeName(int, int mode) { return pick(apbModes, mode); }
QString GetConfirmModeName(int, int mode) { return pick(confirmModes, mode); }
QString GetShleifTypeName(int, int type) { return pick(shleifTypes, type); }
QString GetShleifActionName(int, int action) { return pick(shleifActions, action); }
QString GetPyronixTypeName(int, int type) { return pick(pyronixTypes, type); }
QString GetVideoCamTypeName(int, int type) { return pick(videoCamTypes, type); }
QString GetOutModeName(int, int mode) { return pick(outModes, mode); }
QString GetHolidayTypeName(int, int type) { return pick(holidayTypes, type); }
QString GetPathPeriodName(int, int period) { return pick(pathPeriods, period); }
QString GetActionTypeName(int, int action) { return pick(actionTypes, action); }

QString GetTZName(int, int code)
{
    // The offset decides whether the code is known at all; an unknown one gives an empty string
    // before the local-time case is tried.
    const std::optional<int> offset = TZOffsetHours(code);
    if (!offset)
        return {};
    // Code 0 is named as local time, so its offset is not shown.
    if (code == 0)
        return QStringLiteral("Местное время");
    // The sign is written separately, hence the absolute value: an offset of -5 gives "UTC-5", and
    // an offset of 0 gives "UTC+0".
    return QStringLiteral("UTC%1%2").arg(*offset < 0 ? QChar('-') : QChar('+')).arg(std::abs(*offset));
}

QString GetDecWorkName(int, int code) { return pick(decWork, code); }
QString GetDecTabName(int, int code) { return pick(decTab, code); }
QString GetDecTypeName(int, int code) { return pick(decTypes, code); }
QString GetDecKindName(int, int code) { return pick(decKinds, code); }

// The built-in name acts as the range check: outside 0 to 3 it is empty and the replacements are
// not asked, so SetCardTypeName can rename a card type but cannot add one.
QString GetCardTypeName(int code)
{
    const QString name = pick(cardTypes, code);
    return name.isEmpty() ? name : cardTypeOverrides().get(code, name);
}

// Stored for the whole process, whatever the code; only codes 0 to 3 become visible.
void SetCardTypeName(int code, const QString &name)
{
    cardTypeOverrides().set(code, name);
}

QString GetTimeZoneName(int code) { return pick(timeZones, code); }
QString GetAccessLevelName(int code) { return pick(accessLevels, code); }
// Any nonzero flag counts as yes, negative values such as -1 included, so this never returns an
// empty string.
QString GetNoYes(int flag) { return pick(noYes, flag != 0 ? 1 : 0); }
// Days run from 1 (Sunday) to 7 (Saturday); 0 becomes -1 and gives an empty string, as does 8.
QString GetDayOfWeekName(int day) { return pick(daysOfWeek, day - 1); }
QString GetTimeOutName(int kind) { return pick(timeOuts, kind); }

// Numbers the shortcuts in blocks of twelve, one block per entry of shortcutModifiers. The
// remainder picks the function key and the quotient the modifier: index 0 gives 0x70, index 12
// gives 0x2070 and index 47 gives 0x807B.
int GetShortCut(int index)
{
    constexpr int keys = 12;
    // With four modifiers the valid indexes are 0 to 47. Others give 0, which no valid index
    // produces, so callers can tell it from a shortcut.
    if (index < 0 || index >= keys * int(std::size(shortcutModifiers)))
        return 0;
    return 0x70 + index % keys + shortcutModifiers[index / keys];
}
