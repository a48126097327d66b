#include "HardPageLayouts.h"

#include "HardwareKinds.h"

namespace {

using K = TFieldKind;

const THardField monitorPort{"PAR11", QStringLiteral("Порт для мониторинга")};
const THardField timeZone{"PAR12", QStringLiteral("Часовой пояс")};
const THardField cardsPeriod{"PAR5", QStringLiteral("Период анализа активности карт")};

QList<THardField> pollFields(const QString &what)
{
    return {{"PAR2", QStringLiteral("Период опроса %1").arg(what)},
            {"PAR3", QStringLiteral("Период опроса неактивных %1").arg(what)}, cardsPeriod, monitorPort, timeZone};
}

THardPageLayout body(const QString &title, const QList<THardField> &fields)
{
    return {title, {{QString(), QString(), fields}}};
}

} // namespace

THardPageLayout ControllerPageLayout(int ctype)
{
    const TControllerKindInfo *kind = ControllerKind(ctype);
    const QString title = kind ? kind->caption : QString();
    switch (ctype) {
    case ckNC: case ckGSM: case ckLT: case ckVT: return body(title, pollFields(QStringLiteral("панелей")));
    case ckOrion: return body(title, pollFields(QStringLiteral("приборов")));
    case ckEthernet:
        return body(title, QList<THardField>{{"PAR6", QStringLiteral("IP адрес контроллера")}}
                               + pollFields(QStringLiteral("панелей")));
    case ckGX5:
        return body(title, {{"PAR2", QStringLiteral("Период опроса панелей")},
                            {"PAR3", QStringLiteral("Период опроса неактивных панелей")}, cardsPeriod, monitorPort,
                            {"PAR7", QStringLiteral("IP порт для связи с ПК")},
                            {"PAR6", QStringLiteral("IP адрес контроллера")},
                            {"PAR9", QStringLiteral("IP порт контроллера")}, timeZone});
    case ckKR:
        return body(title, {{"PAR2", QStringLiteral("Период опроса оборудования")},
                            {"PAR14", QStringLiteral("Автодобавление неизвестного жезла"), K::InvertedCheck},
                            {"PAR15", QStringLiteral("Автодобавление неизвестной контрольной точки"), K::InvertedCheck},
                            {"PAR16", QStringLiteral("Автодобавление неизвестного персонала"), K::InvertedCheck},
                            {"PAR13", QStringLiteral("Автоинициализация нового жезла"), K::InvertedCheck},
                            {"PAR17", QStringLiteral("Авточтение событий из жезла"), K::InvertedCheck}, timeZone});
    case ckBarcode:
        return body(title, {{"PAR2", QStringLiteral("Период опроса оборудования")},
                            {"PAR3", QStringLiteral("Период опроса неактивных объектов")}, cardsPeriod, monitorPort});
    case ckWeight: return body(title, {{"PAR9", QStringLiteral("COM-порт подключения приборов")}});
    default: return body(title, {});
    }
}

THardPageLayout PortPageLayout(int port)
{
    const char *fields[] = {"PAR7", "PAR8", "PAR9"};
    return body(port == 2 ? QStringLiteral("RS-232") : QStringLiteral("RS-485"),
                {{fields[port], QStringLiteral("&Порт")}});
}

THardPageLayout PanelPageLayout(int page)
{
    const THardField inactive{"PAR1", QStringLiteral("неактивно"), K::Check};
    const auto type = [](const char *list) { return THardField{"PTYPE", QStringLiteral("&Тип"), K::List, list}; };
    const THardField addr{"ADDR", QStringLiteral("&Адрес")};
    switch (page) {
    case hpPanel:
        return {QStringLiteral("Панель"),
                {{QString(), QString(),
                  {addr, type("DBComboBoxPanelType"), {"PAR2", QStringLiteral("Интервал перехода в автономный режим, с")},
                   {"PAR4", QStringLiteral("Одновременно обрабатывать не более, событий")},
                   {"PAR5", QStringLiteral("Мониторинг событий не старше, с")}, inactive}},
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
    case hpKorvanel:
        return body(QStringLiteral("Korvanel"),
                    {{"PAR11", QStringLiteral("ID"), K::ReaderIdentity},
                     {"PAR2", QStringLiteral("Мин. интервал обработки одинаковых событий, с")},
                     {"PAR8", QStringLiteral("Автосинхронизация часов"), K::Check},
                     {"PAR13", QStringLiteral("Авторегистрация после чтения событий"), K::Check},
                     {"PAR1", QStringLiteral("не используется"), K::Check}});
    case hpScanerBarcode:
        return body(QStringLiteral("Сканер штрих-кода"),
                    {{"ADDR", QStringLiteral("&Порт"), K::List, "DBComboBoxAddrScanerBarcode"}, inactive});
    case hpVideoITV: case hpVideoIP:
        return body(page == hpVideoITV ? QStringLiteral("Видеоплата") : QStringLiteral("IP-камера"),
                    {{"PAR9", QStringLiteral("&Порт")}, {"PAR6", QStringLiteral("IP")}, inactive});
    case hpVideoWeb:
        return body(QStringLiteral("Web-камера"), {{"PAR9", QStringLiteral("&Порт")}, {"NAME", QStringLiteral("Имя")},
                                                   inactive});
    case hpPanelWeight: return body(QStringLiteral("Весоизмеритель"), {addr, inactive});
    default: return {};
    }
}

THardPageLayout DevicePageLayout(int dtype)
{
    const THardField inactive{"PAR1", QStringLiteral("неактивно"), K::Check};
    const auto port = [](const char *list) { return THardField{"ADDR", QStringLiteral("&Порт"), K::List, list}; };
    const QString access = QStringLiteral("Доступ"), ops = QStringLiteral("ОПС"), guard = QStringLiteral("Охрана");
    switch (dtype) {
    case dkReader:
        return {QStringLiteral("Считыватель"),
                {{QString(), QString(),
                  {port("DBComboBoxReader"), {"PAR2", QStringLiteral("Режим работы"), K::List, "DBComboBoxReaderMode"},
                   {"PAR3", QStringLiteral("Формат карт"), K::List, "DBComboBoxKeyFormat"},
                   {"PAR6", QStringLiteral("Поддержка ПИН-кода"), K::Check},
                   {"PAR12", QStringLiteral("Автоматический возврат карт"), K::Check}, inactive}},
                 {QStringLiteral("PanelAPBReader"), access,
                  {{"PAR4", QStringLiteral("Контроль повторного входа"), K::List, "DBComboBoxAPBReader"}}},
                 {QStringLiteral("PanelShuntAPB"), access,
                  {{"PAR21", QStringLiteral("Время шунтирования КПВ, с")}}},
                 {QStringLiteral("PanelMultiReader"), access,
                  {{"PAR5", QStringLiteral("Требуемое количество карт"), K::List, "DBComboBoxMultiReader"}}},
                 {QStringLiteral("PanelRTEReader"), access,
                  {{"PAR11", QStringLiteral("Порт кнопки выхода"), K::List, "DBComboBoxRTEReader"}}},
                 {QStringLiteral("PanelPassReader"), access, {{"PAR19", QStringLiteral("Время прохода, с")}}},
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
                   {"PAR29", QStringLiteral("Время на выход при постановке, с")}}}}};
    case dkIn:
        return {QStringLiteral("Вход"),
                {{QString(), QString(), {port("DBComboBoxIn"), inactive}},
                 {QStringLiteral("PanelStateIn"), QString(),
                  {{"PAR20", QStringLiteral("Состояние (1 нормально замкнутый)")}}},
                 {QStringLiteral("GroupTypeIn"), QString(),
                  {{"PAR20", QStringLiteral("Тип (0 резистивный шлейф)")}}},
                 {QStringLiteral("PanelShuntIn"), QString(), {{"PAR21", QStringLiteral("Время шунтирования, с")}}},
                 {QStringLiteral("PanelCheckAlarmIn"), guard,
                  {{"PAR12", QStringLiteral("Контроль взлома двери"), K::Check},
                   {"PAR22", QStringLiteral("Контроль удержания двери открытой"), K::Check},
                   {"PAR7", QStringLiteral("Контроль открытия двери"), K::Check},
                   {"PAR8", QStringLiteral("Контроль закрытия двери"), K::Check}}},
                 {QStringLiteral("PanelCheckDoorIn"), guard, {}},
                 {QStringLiteral("PanelDoorUnlockIn"), guard,
                  {{"PAR12", QStringLiteral("Сбрасывает реле двери"), K::Check}}},
                 {QStringLiteral("PanelDoorIn"), guard,
                  {{"PAR29", QStringLiteral("Время открытой двери, с")},
                   {"PAR22", QStringLiteral("Контроль открытой двери"), K::Check}}},
                 {QStringLiteral("PanelAlarmIn"), guard,
                  {{"PAR8", QStringLiteral("Контролируется только под охраной"), K::Check}}}}};
    case dkOut:
        return body(QStringLiteral("Выход"), {port("DBComboBoxOut"), {"PAR30", QStringLiteral("Длительность импульса, с")}, inactive});
    case dkButton:
        return {QStringLiteral("Кнопка выхода"),
                {{QString(), QString(), {port("DBComboBoxButton"), inactive}},
                 {QStringLiteral("PanelAlarmButton"), QString(),
                  {{"PAR8", QStringLiteral("Блокируется под охраной"), K::Check}}}}};
    case dkShleif:
        return {QStringLiteral("Шлейф"),
                {{QString(), QString(),
                  {port("DBComboBoxShleif"), {"PAR35", QStringLiteral("&Тип"), K::List, "DBComboBoxShleifType"},
                   inactive}},
                 {QStringLiteral("PanelModeShleif"), QString(), {{"PAR14", QStringLiteral("Режим работы")}}},
                 {QStringLiteral("PanelLogicShleif"), QString(),
                  {{"PAR36", QStringLiteral("Логика работы (1 вход/выход)")}}},
                 {QStringLiteral("PanelIntegrationShleif"), QString(),
                  {{"PAR39", QStringLiteral("Время интегрирования")}}},
                 {QStringLiteral("PanelTacticShleif"), QString(),
                  {{"PAR38", QStringLiteral("Тактика работы (1 взятие по времени)")}}},
                 {QStringLiteral("PanelGuardTimerIn"), QString(), {{"PAR15", QStringLiteral("Таймер входа, с")}}},
                 {QStringLiteral("PanelGuardTimerOut"), QString(), {{"PAR16", QStringLiteral("Таймер выхода, с")}}},
                 {QStringLiteral("PanelGuardTimerPause"), QString(),
                  {{"PAR17", QStringLiteral("Таймер паузы, с")}}}}};
    case dkPyronix:
        return body(QStringLiteral("Клавиатура"),
                    {port("DBComboBoxPyronix"), {"PAR25", QStringLiteral("&Тип"), K::List, "DBComboBoxPyronixType"},
                     {"PAR28", QStringLiteral("Громкость")},
                     {"PAR27", QStringLiteral("Яркость")}, {"PAR26", QStringLiteral("Контрастность")}, inactive});
    case dkVideoCam:
        return body(QStringLiteral("Видеокамера"),
                    {{"ADDR", QStringLiteral("&Канал")}, {"PAR23", QStringLiteral("Режим отображения")},
                     {"PAR24", QStringLiteral("Уровень компрессии видео")},
                     {"PAR33", QStringLiteral("Видеоидентификация событий"), K::Check}, inactive});
    case dkWeight: return body(QStringLiteral("Весы"), {{"ADDR", QStringLiteral("&Канал")}, inactive});
    default: return {};
    }
}
