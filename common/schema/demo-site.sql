-- A small site for trying the system out: one office floor with an entrance
-- reader and an exit reader, two employees with cards, and the journal of a
-- morning (1 December 2026, day number 739951). Ids come from the generators
-- of a new database, so the references below are 1, 2, ... Time zones, access
-- and guard levels 1 and 2 are the built-in ones of every site ("Никогда" and
-- "Всегда", "Нет доступа" and "Полный доступ"); the site's own start at 3.
INSERT INTO SYSTEMS (NAME) VALUES ('Офис на Лесной');
INSERT INTO RTYPES (NAME) VALUES ('Администраторы');
INSERT INTO USERS (NAME, PRIGHTTYPE) VALUES ('Администратор', 1);
INSERT INTO COMPS (NAME) VALUES ('ПОСТ-1');
INSERT INTO CTYPES (ID, NAME) VALUES (0, 'Постоянный');
INSERT INTO CTYPES (ID, NAME) VALUES (1, 'Временный');
INSERT INTO CGROUPS (NAME) VALUES ('Сотрудники');
INSERT INTO FIRMS (NAME) VALUES ('ООО "Вектор"');
INSERT INTO DEPARTS (PFIRM, NAME) VALUES (1, 'Бухгалтерия');
INSERT INTO DEPARTS (PFIRM, NAME) VALUES (1, 'Служба охраны');
INSERT INTO POSTS (NAME) VALUES ('Главный бухгалтер');
INSERT INTO POSTS (NAME) VALUES ('Охранник');
INSERT INTO TZONES (NAME) VALUES ('Никогда');
INSERT INTO TZONES (NAME) VALUES ('Всегда');
INSERT INTO TZONES (NAME) VALUES ('Круглосуточно');
INSERT INTO TZINTS (PTZONE, NAME, TFROM, TTO, MO, TU, WE, TH, FR, SA, SU)
  VALUES (3, 'Весь день', '00:00:00', '23:59:59', 'T', 'T', 'T', 'T', 'T', 'T', 'T');
-- Office hours on weekdays and a short Saturday, closed on holidays.
INSERT INTO TZONES (NAME) VALUES ('Рабочее время');
INSERT INTO TZINTS (PTZONE, NAME, TFROM, TTO, MO, TU, WE, TH, FR, HOLIDAY2)
  VALUES (4, 'Будни', '08:00:00', '20:00:00', 'T', 'T', 'T', 'T', 'T', 'T');
INSERT INTO TZINTS (PTZONE, NAME, TFROM, TTO, SA, HOLIDAY2)
  VALUES (4, 'Суббота', '10:00:00', '16:00:00', 'T', 'T');
-- New Year's Day and Women's Day, every year (stored in year 1).
INSERT INTO HOLIDS (NAME, D, HTYPE) VALUES ('Новый год', 1, 0);
INSERT INTO HOLIDS (NAME, D, HTYPE) VALUES ('Международный женский день', 67, 0);
-- A one-off closing day at the end of the demo's year (31 December 2026).
INSERT INTO HOLIDS (NAME, D, HTYPE) VALUES ('Санитарный день', 739981, 1);
INSERT INTO ALEVELS (NAME) VALUES ('Нет доступа');
INSERT INTO ALEVELS (NAME) VALUES ('Полный доступ');
INSERT INTO ALEVELS (NAME) VALUES ('Сотрудники офиса');
INSERT INTO ALEVELS (NAME) VALUES ('Посетители');
INSERT INTO GLEVELS (NAME) VALUES ('Нет доступа');
INSERT INTO GLEVELS (NAME) VALUES ('Полный доступ');
INSERT INTO GLEVELS (NAME) VALUES ('Охрана офиса');
-- The controller is reached over TCP on this machine (127.0.0.1 packed with
-- the first part in the lowest byte); the panel at the controller's port.
-- scripts/demo.sh sets both ports, and the port on which Server serves the
-- monitors (PAR11), once its controller emulator is listening.
INSERT INTO CONTROLS (NAME, CTYPE, PAR2, PAR3, PAR6, PAR7, PAR9, PAR11)
  VALUES ('Линия 1 этажа', 2, 100, 1000, 16777343, 0, 5000, 5100);
INSERT INTO PANELS (PCONTROLLER, NAME, PTYPE, ADDR, PAR9) VALUES (1, 'Панель главного входа', 0, 1, 5000);
INSERT INTO PDEVICES (PPANEL, NAME, DTYPE, ADDR) VALUES (1, 'Вход в офис', 1, 0);
INSERT INTO PDEVICES (PPANEL, NAME, DTYPE, ADDR) VALUES (1, 'Выход из офиса', 1, 1);
-- The office door's relays, sensors and exit buttons; a guard panel behind
-- the access panel (not yet in use) with its loops; and, in the folder
-- "Корпус Б", a video system with an IP camera and a weighing controller,
-- which Server does not poll.
INSERT INTO PDEVICES (PPANEL, NAME, DTYPE, ADDR) VALUES (1, 'Реле двери 1', 3, 0);
INSERT INTO PDEVICES (PPANEL, NAME, DTYPE, ADDR) VALUES (1, 'Реле двери 2', 3, 1);
INSERT INTO PDEVICES (PPANEL, NAME, DTYPE, ADDR) VALUES (1, 'Датчик двери 1', 2, 1);
INSERT INTO PDEVICES (PPANEL, NAME, DTYPE, ADDR) VALUES (1, 'Датчик двери 2', 2, 5);
INSERT INTO PDEVICES (PPANEL, NAME, DTYPE, ADDR) VALUES (1, 'Кнопка выхода 1', 4, 0);
INSERT INTO PDEVICES (PPANEL, NAME, DTYPE, ADDR) VALUES (1, 'Кнопка выхода 2', 4, 4);
INSERT INTO PANELS (PCONTROLLER, NAME, PTYPE, ADDR, PAR1, PAR3) VALUES (1, 'Панель ОПС офиса', 8, 2, 1, 1);
INSERT INTO PDEVICES (PPANEL, NAME, DTYPE, ADDR)
  SELECT ID, 'Шлейф окна', 5, 0 FROM PANELS WHERE NAME = 'Панель ОПС офиса';
INSERT INTO PDEVICES (PPANEL, NAME, DTYPE, ADDR)
  SELECT ID, 'Шлейф двери', 5, 1 FROM PANELS WHERE NAME = 'Панель ОПС офиса';
INSERT INTO PDEVICES (PPANEL, NAME, DTYPE, ADDR)
  SELECT ID, 'Сирена', 3, 0 FROM PANELS WHERE NAME = 'Панель ОПС офиса';
INSERT INTO CONTROLS (NAME, CTYPE) VALUES ('Корпус Б|Видеосистема', 12);
INSERT INTO CONTROLS (NAME, CTYPE, PAR9) VALUES ('Корпус Б|Весовой контроллер', 13, 1);
INSERT INTO PANELS (PCONTROLLER, NAME, PTYPE)
  SELECT ID, 'Камера у проходной', 17 FROM CONTROLS WHERE CTYPE = 12;
INSERT INTO PDEVICES (PPANEL, NAME, DTYPE, ADDR)
  SELECT ID, 'Видеокамера 1', 7, 0 FROM PANELS WHERE PTYPE = 17;
INSERT INTO PANELS (PCONTROLLER, NAME, PTYPE)
  SELECT ID, 'Весоизмеритель склада', 19 FROM CONTROLS WHERE CTYPE = 13;
INSERT INTO PDEVICES (PPANEL, NAME, DTYPE, ADDR)
  SELECT ID, 'Весы 1', 8, 0 FROM PANELS WHERE PTYPE = 19;
INSERT INTO AZONES (NAME) VALUES ('Офис');
INSERT INTO AZIDEVS (PDEVICE, PAZONE) VALUES (1, 1);
INSERT INTO AZODEVS (PDEVICE, PAZONE) VALUES (2, 1);
INSERT INTO ALDEVS (PALEVEL, PDEVICE, PTIMEZONE) VALUES (3, 1, 3);
INSERT INTO ALDEVS (PALEVEL, PDEVICE, PTIMEZONE) VALUES (3, 2, 3);
INSERT INTO ALDEVS (PALEVEL, PDEVICE, PTIMEZONE) VALUES (4, 1, 4);
INSERT INTO ALDEVS (PALEVEL, PDEVICE, PTIMEZONE) VALUES (4, 2, 4);
INSERT INTO AGROUPS (NAME) VALUES ('Этаж 1');
INSERT INTO AGZONES (PAGROUP, PAZONE) VALUES (1, 1);
INSERT INTO GZONES (NAME) VALUES ('Офис под охраной');
INSERT INTO GZDEVS (PDEVICE, PGZONE) SELECT ID, 1 FROM PDEVICES WHERE NAME = 'Шлейф окна';
-- The floor plan with the two readers at the office door.
INSERT INTO PLANS (N, NAME, X, Y, W, H) VALUES (1, 'План 1 этажа', 0, 0, 800, 600);
INSERT INTO POBJECTS (PPLAN, ID, POBJECT, OBJECTTYPE, X, Y, W, H) VALUES (1, 1, 1, 1, 360, 280, 32, 32);
INSERT INTO POBJECTS (PPLAN, ID, POBJECT, OBJECTTYPE, X, Y, W, H) VALUES (1, 2, 2, 1, 400, 280, 32, 32);
-- The office's work graph (its days below); the two employees have been on
-- the card file since November.
INSERT INTO WGRAPHS (NAME, PAR1) VALUES ('Пятидневка 9-18', 0);
INSERT INTO CARDS (N, NAME1, NAME2, NAME3, PGROUP, PFIRM, PDEPARTMENT, PPOST, PWGRAPH, DCREATE)
  VALUES (101, 'Соколова', 'Анна', 'Петровна', 1, 1, 1, 1, 1, '2026-11-02 08:00');
INSERT INTO CARDS (N, NAME1, NAME2, NAME3, PGROUP, PFIRM, PDEPARTMENT, PPOST, PWGRAPH, DCREATE)
  VALUES (102, 'Громов', 'Илья', 'Сергеевич', 1, 1, 2, 2, 1, '2026-11-02 08:00');
INSERT INTO KEYS (K, NAME, KTYPE) VALUES (1053721, 'Карта 016,05913', 0);
INSERT INTO KEYS (K, NAME, KTYPE) VALUES (1053722, 'Карта 016,05914', 0);
INSERT INTO KEYS (K, NAME, KTYPE) VALUES (2200001, 'Карта без владельца', 0);
INSERT INTO CKEYS (PKEY, PCARD, CARDTYPE, DFROM, DTO, PALEVEL, PGLEVEL, PMAKET)
  VALUES (1, 1, 0, '2026-01-01', '2027-12-31', 3, 3, 0);
INSERT INTO CKEYS (PKEY, PCARD, CARDTYPE, DFROM, DTO, PALEVEL, PGLEVEL, PMAKET)
  VALUES (2, 2, 0, '2026-01-01', '2027-12-31', 3, 3, 0);
-- The owners' extra fields (a passport on its own page, a shirt size with
-- the values offered), their notes, and the office's pass layout.
INSERT INTO FIELDS (ID, N, NAME, FTYPE) VALUES (1, 1, 'Документы|Паспорт', 3);
INSERT INTO FIELDS (ID, N, NAME, FTYPE) VALUES (2, 2, 'Размер одежды', 0);
INSERT INTO VFIELDS (PFIELD, ID, NAME) VALUES (2, 1, '48');
INSERT INTO VFIELDS (PFIELD, ID, NAME) VALUES (2, 2, '50');
INSERT INTO VFIELDS (PFIELD, ID, NAME) VALUES (2, 3, '52');
UPDATE CARDS SET FIELDS = '"00000000Пропуск на парковку, место 12' || ASCII_CHAR(13) || ASCII_CHAR(10)
  || 'Ключ от архива","00000001AB 123456",0000000250',
  DFIELDS = '2026-11-02 08:00' WHERE N = 101;
INSERT INTO MAKETS (NAME) VALUES ('Пропуск сотрудника');
-- The panel's key table as Server last wrote it: the three keys in cells 0 to 2.
EXECUTE PROCEDURE CREATEPANELKEYS (1, ' 1 ', '012534', NULL);
-- Keys of every state the keys page tells apart (registered after the
-- panel's key table was written, so the panel does not know them):
-- broken, lost, a stop card,
-- one kept off the main entrance's panel, the same number in another format,
-- and a run of the site's cards of site code 16 kept in stock.
INSERT INTO KEYS (K, NAME, KTYPE, USE) VALUES (1053723, 'Карта 016,05915', 0, 2);
INSERT INTO KEYS (K, NAME, KTYPE, USE) VALUES (1053724, 'Карта 016,05916', 0, 3);
INSERT INTO KEYS (K, NAME, KTYPE, STOPCARD) VALUES (1053725, 'Стоп-карта уволенного', 0, 'T');
INSERT INTO KEYS (K, NAME, KTYPE, KUSES, DKUSES) VALUES (1053726, 'Карта подрядчика', 0, ' 1 ', '2026-11-10 10:00');
INSERT INTO KEYS (K, NAME, KTYPE) VALUES (1053721, 'Карта 016,05913 (другой формат)', 2);
INSERT INTO KEYS (K, NAME, KTYPE) VALUES (-2146435062, 'Запас 016,00010', 2);
INSERT INTO KEYS (K, NAME, KTYPE) VALUES (-2146435061, 'Запас 016,00011', 2);
INSERT INTO KEYS (K, NAME, KTYPE) VALUES (-2146435060, 'Запас 016,00012', 2);
-- The operator starts the monitor; the service records the morning.
INSERT INTO EVENTS (D, T, PUSER, PCOMPUTER, APPLICATION, EVENT) VALUES (739951, 28800000, 1, 1, 6, 3);
INSERT INTO EVENTS (D, T, PCARD, APPLICATION, EVENT, POBJECT, PKEY, PALEVEL, PAZONEIN)
  VALUES (739951, 31500000, 2, 3, 100, 1, 2, 3, 1);
INSERT INTO EVENTS (D, T, PCARD, APPLICATION, EVENT, POBJECT, PKEY, PALEVEL, PAZONEIN)
  VALUES (739951, 32700000, 1, 3, 100, 1, 1, 3, 1);
INSERT INTO EVENTS (D, T, APPLICATION, EVENT, POBJECT, PKEY)
  VALUES (739951, 33000000, 3, 101, 1, 3);
INSERT INTO EVENTS (D, T, PCARD, APPLICATION, EVENT, POBJECT, PKEY, PALEVEL, PAZONEOUT)
  VALUES (739951, 45000000, 2, 3, 100, 2, 2, 3, 1);
-- Work time: a five-day week from Monday 23 November 2026 (day 739943),
-- 09:00 to 18:00 with a break from 13:00 to 14:00, ten minutes' tolerance
-- for late arrival and early or late leave, a quarter of an hour for an
-- absence and four hours before an absence makes the day truancy; evening
-- hours 18:00 to 22:00, night hours 22:00 to 06:00. Entering and leaving
-- the office zone is arriving at and leaving work.
INSERT INTO WGZONES (PWGRAPH, PAZONE) VALUES (1, 1);
INSERT INTO WGDATES (PWGRAPH, DFROM) VALUES (1, 739943);
INSERT INTO WGDAYS (PWDATE, ID, TFROM, TTO, TDINFROM, TDINTO, TEIN, TLIN, TEOUT, TLOUT, TABSENT, TLABSENT,
  EVENSTART, EVENSTOP, NIGHTSTART, NIGHTSTOP)
  SELECT 1, d.N, '09:00', '18:00', '13:00', '14:00', '00:00', '00:10', '00:10', '00:10', '00:15', '04:00',
    '18:00', '22:00', '22:00', '06:00'
  FROM (SELECT 1 AS N FROM RDB$DATABASE UNION ALL SELECT 2 FROM RDB$DATABASE UNION ALL SELECT 3 FROM RDB$DATABASE
        UNION ALL SELECT 4 FROM RDB$DATABASE UNION ALL SELECT 5 FROM RDB$DATABASE) d;
INSERT INTO WGDAYS (PWDATE, ID, TFROM, TTO, TDINFROM, TDINTO) VALUES (1, 6, '00:00', '00:00', '00:00', '00:00');
INSERT INTO WGDAYS (PWDATE, ID, TFROM, TTO, TDINFROM, TDINTO) VALUES (1, 7, '00:00', '00:00', '00:00', '00:00');
-- Decline types: a vacation (an absence with its time-sheet codes) and a
-- shortened day (a change of the plan).
INSERT INTO WDECNAME (SNAME, LNAME, DIGCODE, CHCODE, RES1, RES2, RES3, RES4, COLOR)
  VALUES ('Отпуск', 'Ежегодный оплачиваемый отпуск', 9, 'ОТ', 0, 1, 0, 0, 0);
INSERT INTO WDECNAME (SNAME, LNAME, DIGCODE, CHCODE, RES1, RES2, RES3, RES4, COLOR)
  VALUES ('Сокращённый день', 'Предпраздничный сокращённый день', 0, '', 0, 0, 0, 1, 0);
-- Ilya Gromov is on vacation on Friday 27 and Saturday 28 November; on that
-- Friday the group "Сотрудники" works until 17:00.
INSERT INTO WGDECS (PCARD, DFROM, DTO, DTYPE, PWGRAPH) VALUES (2, 739947, 739948, 1, 0);
INSERT INTO WGDECS (PCARD, DFROM, DTO, DTYPE, PWGRAPH, PARAMS, PAR2, PAR6, TFROM, TTO, TDINFROM, TDINTO,
  EVENSTART, EVENSTOP, NIGHTSTART, NIGHTSTOP)
  VALUES (0, 739947, 739947, 2, 0, '((PGroup=1))', 1, 3, '09:00', '17:00', '13:00', '14:00', '18:00', '22:00', '22:00', '06:00');
-- Passages at the office doors (reader 1 in, reader 2 out) from Thursday
-- 26 November to Wednesday 2 December, around the morning above.
INSERT INTO EVENTS (D, T, PCARD, APPLICATION, EVENT, POBJECT, PKEY, PALEVEL, PAZONEIN) VALUES (739946, 32400000, 2, 3, 100, 1, 2, 3, 1);
INSERT INTO EVENTS (D, T, PCARD, APPLICATION, EVENT, POBJECT, PKEY, PALEVEL, PAZONEIN) VALUES (739946, 33900000, 1, 3, 100, 1, 1, 3, 1);
INSERT INTO EVENTS (D, T, PCARD, APPLICATION, EVENT, POBJECT, PKEY, PALEVEL, PAZONEOUT) VALUES (739946, 57600000, 2, 3, 100, 2, 2, 3, 1);
INSERT INTO EVENTS (D, T, PCARD, APPLICATION, EVENT, POBJECT, PKEY, PALEVEL, PAZONEOUT) VALUES (739946, 64800000, 1, 3, 100, 2, 1, 3, 1);
INSERT INTO EVENTS (D, T, PCARD, APPLICATION, EVENT, POBJECT, PKEY, PALEVEL, PAZONEIN) VALUES (739947, 32280000, 1, 3, 100, 1, 1, 3, 1);
INSERT INTO EVENTS (D, T, PCARD, APPLICATION, EVENT, POBJECT, PKEY, PALEVEL, PAZONEOUT) VALUES (739947, 47100000, 1, 3, 100, 2, 1, 3, 1);
INSERT INTO EVENTS (D, T, PCARD, APPLICATION, EVENT, POBJECT, PKEY, PALEVEL, PAZONEIN) VALUES (739947, 50100000, 1, 3, 100, 1, 1, 3, 1);
INSERT INTO EVENTS (D, T, PCARD, APPLICATION, EVENT, POBJECT, PKEY, PALEVEL, PAZONEOUT) VALUES (739947, 70200000, 1, 3, 100, 2, 1, 3, 1);
INSERT INTO EVENTS (D, T, PCARD, APPLICATION, EVENT, POBJECT, PKEY, PALEVEL, PAZONEIN) VALUES (739950, 32100000, 1, 3, 100, 1, 1, 3, 1);
INSERT INTO EVENTS (D, T, PCARD, APPLICATION, EVENT, POBJECT, PKEY, PALEVEL, PAZONEIN) VALUES (739950, 32520000, 2, 3, 100, 1, 2, 3, 1);
INSERT INTO EVENTS (D, T, PCARD, APPLICATION, EVENT, POBJECT, PKEY, PALEVEL, PAZONEOUT) VALUES (739950, 64800000, 1, 3, 100, 2, 1, 3, 1);
INSERT INTO EVENTS (D, T, PCARD, APPLICATION, EVENT, POBJECT, PKEY, PALEVEL, PAZONEOUT) VALUES (739950, 65040000, 2, 3, 100, 2, 2, 3, 1);
INSERT INTO EVENTS (D, T, PCARD, APPLICATION, EVENT, POBJECT, PKEY, PALEVEL, PAZONEIN) VALUES (739951, 48000000, 2, 3, 100, 1, 2, 3, 1);
INSERT INTO EVENTS (D, T, PCARD, APPLICATION, EVENT, POBJECT, PKEY, PALEVEL, PAZONEOUT) VALUES (739951, 63600000, 2, 3, 100, 2, 2, 3, 1);
INSERT INTO EVENTS (D, T, PCARD, APPLICATION, EVENT, POBJECT, PKEY, PALEVEL, PAZONEOUT) VALUES (739951, 65700000, 1, 3, 100, 2, 1, 3, 1);
INSERT INTO EVENTS (D, T, PCARD, APPLICATION, EVENT, POBJECT, PKEY, PALEVEL, PAZONEIN) VALUES (739952, 31800000, 1, 3, 100, 1, 1, 3, 1);
INSERT INTO EVENTS (D, T, PCARD, APPLICATION, EVENT, POBJECT, PKEY, PALEVEL, PAZONEOUT) VALUES (739952, 65100000, 1, 3, 100, 2, 1, 3, 1);
-- Event names with the colours the monitor shows them in (red and yellow,
-- stored blue in the high byte); the configurator completes the others.
INSERT INTO ENAMES (ID, NAME, COLOR, PRIORITY) VALUES (117, 'Тревога', 255, 10);
INSERT INTO ENAMES (ID, NAME, COLOR, PRIORITY) VALUES (120, 'Взлом двери', 65535, 9);
-- A reaction to a forced door: wait three seconds, lock the entrance
-- reader and write an event of its own.
INSERT INTO ACTIONS (NAME, EVENT, PAR1) VALUES ('Взлом двери офиса', 120, 60000);
INSERT INTO ASTEPS (PACTION, N, ACT, PAR1) VALUES (1, 1, 2, 3000);
INSERT INTO ASTEPS (PACTION, N, ACT, PAR3, PAR4) VALUES (1, 2, 5, 1, 132);
INSERT INTO ASTEPS (PACTION, N, ACT, PAR20, PAR22) VALUES (1, 3, 12, 117, 1);
