/*
 * Describes the content of the hardware pages as plain data: a title and groups of fields, each
 * field tied to a column by name. Small helpers build single fields and one-group pages, and the
 * public functions put them together for the controller kind, port, panel page or device kind
 * asked for. Nothing is drawn, read or saved here, and every call builds a fresh layout. One
 * column name serves different purposes on different pages, sometimes even in two groups of one
 * page, so it can be understood only together with its page and group.
 */
#include "HardPageLayouts.h"

#include "HardwareKinds.h"

namespace {

using K = TFieldKind;

// A number in a unit ("с" and so on), in the bounds of its column.
THardField number(const char *field, const QString &label, const QString &unit)
{
    // The values are positional. The unit comes last, so the kind, the list name and the choices
    // before it must be filled in even though a plain edit has no list and no choices.
    return {field, label, TFieldKind::Edit, nullptr, {}, unit};
}

// Only the unit text is attached here; the stored number is not converted. A column holding
// another unit needs number() with its own text.
THardField seconds(const char *field, const QString &label)
{
    return number(field, label, QStringLiteral("с"));
}

// A list of the field's own names, each standing for its stored value.
THardField choice(const char *field, const QString &label, const QList<THardChoice> &choices)
{
    // The list name stays null because the entries travel with the field itself. This is the
    // opposite of a List field, which gives the name of a list and no entries.
    return {field, label, TFieldKind::Choice, nullptr, choices};
}

// These three shared fields are built during static initialisation, in the order written. The
// initialisers of static objects in other files must not ask for a layout, as the order between
// files is not fixed and the fields might still be empty.
const THardField monitorPort{"PAR11", QStringLiteral("Порт для мониторинга")};
const THardField timeZone{"PAR12", QStringLiteral("Часовой пояс"), K::List, "DBComboBoxControllerTZ"};
const THardField cardsPeriod = seconds("PAR5", QStringLiteral("Период анализа активности карт"));

// The time zone must stay last in this list: the ckGX5 page inserts its network settings just
// before the last field.
QList<THardField> panelPollFields()
{
    return {seconds("PAR2", QStringLiteral("Период опроса панелей")),
            seconds("PAR3", QStringLiteral("Период опроса неактивных панелей")), cardsPeriod, monitorPort, timeZone};
}

// Lines to another firm's devices poll devices, not panels.
QList<THardField> devicePollFields()
{
    return {seconds("PAR2", QStringLiteral("Период опроса приборов")),
            seconds("PAR3", QStringLiteral("Период опроса неактивных приборов")), cardsPeriod, monitorPort, timeZone};
}

// The single group has an empty name and an empty second text. Pages with parts that must be told
// apart spell out their groups instead of using this.
THardPageLayout body(const QString &title, const QList<THardField> &fields)
{
    return {title, {{QString(), QString(), fields}}};
}

} // namespace

// The title comes from the table of controller kinds and the fields from the switch, so a kind
// added to the table alone gets its caption over a page without fields.
THardPageLayout ControllerPageLayout(int ctype)
{
    // The lookup can give null for an unknown kind. The title is then empty, and the switch still
    // returns a layout.
    const TControllerKindInfo *kind = ControllerKind(ctype);
    const QString title = kind ? kind->caption : QString();
    switch (ctype) {
    case ckNC: case ckGSM: case ckLT: case ckVT: return body(title, panelPollFields());
    case ckOrion: return body(title, devicePollFields());
    case ckEthernet:
        // The list type is written out because a bare braced list cannot be an operand of +. The
        // address comes first, followed by the five polling fields.
        return body(title, QList<THardField>{{"PAR6", QStringLiteral("IP адрес контроллера")}} + panelPollFields());
    case ckGX5: {
        // The network settings before the time zone.
        QList<THardField> fields = panelPollFields();
        const QList<THardField> network = {{"PAR7", QStringLiteral("IP порт для связи с ПК")},
                                           {"PAR6", QStringLiteral("IP адрес контроллера")},
                                           {"PAR9", QStringLiteral("IP порт контроллера")}};
        // The size is read again on each pass, so each setting lands after the one before it and
        // still ahead of the time zone. With five fields at the start, the insert positions are 4,
        // 5 and 6, which ends the page with PAR11, PAR7, PAR6, PAR9, PAR12.
        for (int i = 0; i < network.size(); ++i)
            fields.insert(fields.size() - 1, network[i]);
        return body(title, fields);
    }
    // The five automatic options use InvertedCheck while the reset in the second group uses a
    // plain Check. Keep the kind with the column when moving or copying one of these lines. The
    // development options have a group name of their own so that they can be told from the rest.
    case ckKR:
        return {title,
                {{QString(), QString(),
                  {seconds("PAR2", QStringLiteral("Период опроса оборудования")),
                   {"PAR14", QStringLiteral("Автодобавление неизвестного жезла"), K::InvertedCheck},
                   {"PAR15", QStringLiteral("Автодобавление неизвестной контрольной точки"), K::InvertedCheck},
                   {"PAR16", QStringLiteral("Автодобавление неизвестного персонала"), K::InvertedCheck},
                   {"PAR13", QStringLiteral("Автоинициализация нового жезла"), K::InvertedCheck},
                   {"PAR17", QStringLiteral("Авточтение событий из жезла"), K::InvertedCheck}, timeZone}},
                 // Offered to the developers of the reader only (development mode).
                 {QStringLiteral("PanelControllerKRDevelopment"), QString(),
                  {{"PAR20", QStringLiteral("Полный сброс жезла"), K::Check}}}}};
    // The same period columns as on the panel controllers, but with other captions and without the
    // time zone, so the shared polling lists do not fit.
    case ckBarcode:
        return body(title, {seconds("PAR2", QStringLiteral("Период опроса оборудования")),
                            seconds("PAR3", QStringLiteral("Период опроса неактивных объектов")), cardsPeriod,
                            monitorPort});
    // PAR9 is a COM port here, while on the ckGX5 page it is the controller's IP port.
    case ckWeight: return body(title, {{"PAR9", QStringLiteral("COM-порт подключения приборов")}});
    // Still one group, only with no fields, unlike the panel and device functions, whose default
    // has neither a title nor groups.
    default: return body(title, {});
    }
}

// The port must be 0, 1 or 2, because it indexes the column array with no check. Ports 0 and 1
// give RS-485 with PAR7 and PAR8; port 2 gives RS-232 with PAR9.
THardPageLayout PortPageLayout(int port)
{
    const char *fields[] = {"PAR7", "PAR8", "PAR9"};
    return body(port == 2 ? QStringLiteral("RS-232") : QStringLiteral("RS-485"),
                {{fields[port], QStringLiteral("&Порт")}});
}

// Pages are chosen by page code, not by panel type: the type is itself a field on some of them,
// and each such page names its own list of types.
THardPageLayout PanelPageLayout(int page)
{
    const THardField inactive{"PAR1", QStringLiteral("неактивно"), K::Check};
    // Every type field is stored in PTYPE; only the list it offers differs. In Qt captions the &
    // marks the next letter as the shortcut.
    const auto type = [](const char *list) { return THardField{"PTYPE", QStringLiteral("&Тип"), K::List, list}; };
    const THardField addr{"ADDR", QStringLiteral("&Адрес")};
    switch (page) {
    case hpPanel:
        // PAR9 appears twice: as the port in PanelIPPanel and as the permission to delete all
        // cards in PanelPRGPanel. One stored value cannot serve both, so the two groups must not
        // be used for the same panel.
        return {QStringLiteral("Панель"),
                {{QString(), QString(),
                  {addr, type("DBComboBoxPanelType"), seconds("PAR2", QStringLiteral("Интервал перехода в автономный режим")),
                   number("PAR4", QStringLiteral("Одновременно обрабатывать не более"), QStringLiteral("событий")),
                   seconds("PAR5", QStringLiteral("Мониторинг событий не старше")), inactive}},
                 {QStringLiteral("PanelIPPanel"), QString(),
                  {{"PAR9", QStringLiteral("&Порт")}, {"PAR6", QStringLiteral("IP адрес")}}},
                 {QStringLiteral("PanelReaderPanel"), QString(),
                  {{"PAR10", QStringLiteral("Выключить события от неактивных считывателей"), K::Check}}},
                 {QStringLiteral("PanelBeeperPanel"), QString(),
                  {{"PAR7", QStringLiteral("Выключить бипер"), K::Check}}},
                 {QStringLiteral("PanelPRGPanel"), QString(),
                  {{"PAR8", QStringLiteral("Автономное программирование: разрешено"), K::Check},
                   {"PAR9", QStringLiteral("Доступно удаление всех карт"), K::Check}}}}};
    case hpPanelOuts: return body(QStringLiteral("Плата реле"), {type("DBComboBoxPanelOutsType"), addr, inactive});
    case hpPanelGuard: return body(QStringLiteral("Панель ОПС"), {type("DBComboBoxPanelGuardType"), inactive});
    case hpPanelGuardGSM: return body(QStringLiteral("Панель ОПС"), {type("DBComboBoxPanelGuardGSMType"), inactive});
    // PAR1 has its own caption on this page, so the shared inactive field is not used. PAR11 has a
    // kind of its own, ReaderIdentity, instead of being an ordinary edit.
    case hpKorvanel:
        return body(QStringLiteral("Korvanel"),
                    {{"PAR11", QStringLiteral("ID"), K::ReaderIdentity},
                     seconds("PAR2", QStringLiteral("Мин. интервал обработки одинаковых событий")),
                     {"PAR8", QStringLiteral("Автосинхронизация часов"), K::Check},
                     {"PAR13", QStringLiteral("Авторегистрация после чтения событий"), K::Check},
                     {"PAR1", QStringLiteral("не используется"), K::Check}});
    // The address is picked from a named list here, whereas the other pages with ADDR let it be
    // entered in the shared address field.
    case hpScanerBarcode:
        return body(QStringLiteral("Сканер штрих-кода"),
                    {{"ADDR", QStringLiteral("&Порт"), K::List, "DBComboBoxAddrScanerBarcode"}, inactive});
    // Both camera pages have the same fields and differ in title alone, so a field added here
    // appears on both.
    case hpVideoITV: case hpVideoIP:
        return body(page == hpVideoITV ? QStringLiteral("Видеоплата") : QStringLiteral("IP-камера"),
                    {{"PAR9", QStringLiteral("&Порт")}, {"PAR6", QStringLiteral("IP")}, inactive});
    // This page has a name, kept in NAME, where the other camera pages have an IP address in PAR6.
    case hpVideoWeb:
        return body(QStringLiteral("Web-камера"), {{"PAR9", QStringLiteral("&Порт")}, {"NAME", QStringLiteral("Имя")},
                                                   inactive});
    case hpPanelWeight: return body(QStringLiteral("Весоизмеритель"), {addr, inactive});
    default: return {};
    }
}

// Group names mark the parts of a page that can be told apart, and the second text of a group is
// one of the section words below or empty. An unknown kind gives a layout with no title and no
// groups.
THardPageLayout DevicePageLayout(int dtype)
{
    const THardField inactive{"PAR1", QStringLiteral("неактивно"), K::Check};
    const auto port = [](const char *list) { return THardField{"ADDR", QStringLiteral("&Порт"), K::List, list}; };
    // Cameras and scales are on numbered channels, not named ports.
    const THardField channel{"ADDR", QStringLiteral("&Канал"), K::Number};
    // Neighbouring groups repeat the same section word, so it is kept in one variable to stay
    // identical in all of them.
    const QString access = QStringLiteral("Доступ"), ops = QStringLiteral("ОПС"), guard = QStringLiteral("Охрана");
    switch (dtype) {
    case dkReader:
        // PAR7 is in two groups with different meanings: handling access after arming in
        // PanelAccessAfterGuard, and arming by the reader in the last group. That last group has
        // an empty name like the first, so an empty name does not identify a group; here only the
        // section word separates the two.
        return {QStringLiteral("Считыватель"),
                {{QString(), QString(),
                  {port("DBComboBoxReader"), {"PAR2", QStringLiteral("Режим работы"), K::List, "DBComboBoxReaderMode"},
                   {"PAR3", QStringLiteral("Формат карт"), K::List, "DBComboBoxKeyFormat"},
                   {"PAR6", QStringLiteral("Поддержка ПИН-кода"), K::Check},
                   {"PAR12", QStringLiteral("Автоматический возврат карт"), K::Check}, inactive}},
                 {QStringLiteral("PanelAPBReader"), access,
                  {{"PAR4", QStringLiteral("Контроль повторного входа"), K::List, "DBComboBoxAPBReader"}}},
                 {QStringLiteral("PanelShuntAPB"), access, {seconds("PAR21", QStringLiteral("Время шунтирования КПВ"))}},
                 {QStringLiteral("PanelMultiReader"), access,
                  {choice("PAR5", QStringLiteral("Требуемое количество карт"), {{"1", 1}, {"2", 2}, {"3", 3}})}},
                 {QStringLiteral("PanelRTEReader"), access,
                  {{"PAR11", QStringLiteral("Порт кнопки выхода"), K::List, "DBComboBoxRTEReader"}}},
                 {QStringLiteral("PanelPassReader"), access, {seconds("PAR19", QStringLiteral("Время прохода"))}},
                 {QStringLiteral("PanelConfirmReader"), access,
                  {{"PAR13", QStringLiteral("Подтверждение прохода"), K::List, "DBComboBoxConfirmReader"}}},
                 {QStringLiteral("PanelAccessAfterGuard"), ops,
                  {{"PAR7", QStringLiteral("Обрабатывать доступ после взятия"), K::Check},
                   {"PAR8", QStringLiteral("Обрабатывать доступ после снятия"), K::Check},
                   {"PAR9", QStringLiteral("Смещение ПИН для взятия под охрану")},
                   {"PAR10", QStringLiteral("Смещение ПИН для снятия с охраны")}}},
                 {QString(), guard,
                  {{"PAR7", QStringLiteral("Постановка/снятие считывателем"), K::Check},
                   {"PAR18", QStringLiteral("Постановка/снятие всех точек прохода"), K::Check},
                   seconds("PAR29", QStringLiteral("Время на выход при постановке"))}}}};
    case dkIn:
        // PAR20 is offered in two groups as alternatives. A stored 1 is normally closed in both,
        // but 0 is normally open in PanelStateIn and a resistive loop in GroupTypeIn. The second
        // lists 1 before 0, so the position in a list must not be taken for the stored value.
        // PAR8, PAR12 and PAR22 are also shared between guard groups, and PanelCheckDoorIn has no
        // fields at all.
        return {QStringLiteral("Вход"),
                {{QString(), QString(), {port("DBComboBoxIn"), inactive}},
                 {QStringLiteral("PanelStateIn"), QString(),
                  {choice("PAR20", QStringLiteral("Состояние"),
                          {{QStringLiteral("Нормально разомкнутый"), 0}, {QStringLiteral("Нормально замкнутый"), 1}})}},
                 {QStringLiteral("GroupTypeIn"), QString(),
                  {choice("PAR20", QStringLiteral("Тип"),
                          {{QStringLiteral("Нормально замкнутый"), 1}, {QStringLiteral("Резистивный шлейф"), 0}})}},
                 {QStringLiteral("PanelShuntIn"), QString(), {seconds("PAR21", QStringLiteral("Время шунтирования"))}},
                 {QStringLiteral("PanelCheckAlarmIn"), guard,
                  {{"PAR12", QStringLiteral("Контроль взлома двери"), K::Check},
                   {"PAR22", QStringLiteral("Контроль удержания двери открытой"), K::Check},
                   {"PAR7", QStringLiteral("Контроль открытия двери"), K::Check},
                   {"PAR8", QStringLiteral("Контроль закрытия двери"), K::Check}}},
                 {QStringLiteral("PanelCheckDoorIn"), guard, {}},
                 {QStringLiteral("PanelDoorUnlockIn"), guard,
                  {{"PAR12", QStringLiteral("Сбрасывает реле двери"), K::Check}}},
                 {QStringLiteral("PanelDoorIn"), guard,
                  {seconds("PAR29", QStringLiteral("Время открытой двери")),
                   {"PAR22", QStringLiteral("Контроль открытой двери"), K::Check}}},
                 {QStringLiteral("PanelAlarmIn"), guard,
                  {{"PAR8", QStringLiteral("Контролируется только под охраной"), K::Check}}}}};
    case dkOut:
        return body(QStringLiteral("Выход"),
                    {port("DBComboBoxOut"), seconds("PAR30", QStringLiteral("Длительность импульса")), inactive});
    // PAR8 is the blocking of the button while guarded; on the input page the same column holds
    // other guard options.
    case dkButton:
        return {QStringLiteral("Кнопка выхода"),
                {{QString(), QString(), {port("DBComboBoxButton"), inactive}},
                 {QStringLiteral("PanelAlarmButton"), QString(),
                  {{"PAR8", QStringLiteral("Блокируется под охраной"), K::Check}}}}};
    case dkShleif:
        // The stored values are codes, not the numbers in the captions: mode 3 is stored as 2, and
        // an integration time of 300 ms as 1. On the reader page the required number of cards is
        // stored as it reads, so 3 is 3.
        return {QStringLiteral("Шлейф"),
                {{QString(), QString(),
                  {port("DBComboBoxShleif"), {"PAR35", QStringLiteral("&Тип"), K::List, "DBComboBoxShleifType"},
                   inactive}},
                 {QStringLiteral("PanelModeShleif"), QString(),
                  {choice("PAR14", QStringLiteral("Режим работы"),
                          {{QStringLiteral("Режим 1"), 0}, {QStringLiteral("Режим 2"), 1}, {QStringLiteral("Режим 3"), 2},
                           {QStringLiteral("Режим 4"), 3}})}},
                 {QStringLiteral("PanelLogicShleif"), QString(),
                  {choice("PAR36", QStringLiteral("Логика работы"),
                          {{QStringLiteral("Стандартный"), 0}, {QStringLiteral("Вход/выход"), 1}})}},
                 {QStringLiteral("PanelIntegrationShleif"), QString(),
                  {choice("PAR39", QStringLiteral("Время интегрирования"),
                          {{QStringLiteral("70 мс"), 0}, {QStringLiteral("300 мс"), 1}})}},
                 {QStringLiteral("PanelTacticShleif"), QString(),
                  {choice("PAR38", QStringLiteral("Тактика работы"),
                          {{QStringLiteral("Взятие по закр. двери"), 0}, {QStringLiteral("Взятие по времени"), 1}})}},
                 {QStringLiteral("PanelGuardTimerIn"), QString(), {seconds("PAR15", QStringLiteral("Таймер входа"))}},
                 {QStringLiteral("PanelGuardTimerOut"), QString(), {seconds("PAR16", QStringLiteral("Таймер выхода"))}},
                 {QStringLiteral("PanelGuardTimerPause"), QString(),
                  {seconds("PAR17", QStringLiteral("Таймер паузы"))}}}};
    // Volume, brightness and contrast are in PAR28, PAR27 and PAR26, so the order on the page runs
    // against the column numbers.
    case dkPyronix:
        return body(QStringLiteral("Клавиатура"),
                    {port("DBComboBoxPyronix"), {"PAR25", QStringLiteral("&Тип"), K::List, "DBComboBoxPyronixType"},
                     {"PAR28", QStringLiteral("Громкость")},
                     {"PAR27", QStringLiteral("Яркость")}, {"PAR26", QStringLiteral("Контрастность")}, inactive});
    case dkVideoCam:
        // The display mode is stored as 0, 1 or 2, so Overlay 1 is stored as 1, in step with its
        // caption.
        return body(QStringLiteral("Видеокамера"),
                    {channel,
                     choice("PAR23", QStringLiteral("Режим отображения"),
                            {{QStringLiteral("RGB"), 0}, {QStringLiteral("Overlay 1"), 1}, {QStringLiteral("Overlay 2"), 2}}),
                     {"PAR24", QStringLiteral("Уровень компрессии видео")},
                     {"PAR33", QStringLiteral("Видеоидентификация событий"), K::Check}, inactive});
    case dkWeight: return body(QStringLiteral("Весы"), {channel, inactive});
    default: return {};
    }
}
