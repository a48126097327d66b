-- A small site for trying the system out: one office floor with an entrance
-- reader and an exit reader, two employees with cards, and the journal of a
-- morning (1 December 2026, day number 739951). Ids come from the generators
-- of a new database, so the references below are 1, 2, ...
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
INSERT INTO TZONES (NAME) VALUES ('Круглосуточно');
INSERT INTO TZINTS (PTZONE, NAME, TFROM, TTO, MO, TU, WE, TH, FR, SA, SU)
  VALUES (1, 'Весь день', '00:00:00', '23:59:59', 'T', 'T', 'T', 'T', 'T', 'T', 'T');
INSERT INTO ALEVELS (NAME) VALUES ('Сотрудники офиса');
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
INSERT INTO AZONES (NAME) VALUES ('Офис');
INSERT INTO AZIDEVS (PDEVICE, PAZONE) VALUES (1, 1);
INSERT INTO AZODEVS (PDEVICE, PAZONE) VALUES (2, 1);
INSERT INTO ALDEVS (PALEVEL, PDEVICE, PTIMEZONE) VALUES (1, 1, 1);
INSERT INTO ALDEVS (PALEVEL, PDEVICE, PTIMEZONE) VALUES (1, 2, 1);
INSERT INTO CARDS (N, NAME1, NAME2, NAME3, PGROUP, PFIRM, PDEPARTMENT, PPOST)
  VALUES (101, 'Соколова', 'Анна', 'Петровна', 1, 1, 1, 1);
INSERT INTO CARDS (N, NAME1, NAME2, NAME3, PGROUP, PFIRM, PDEPARTMENT, PPOST)
  VALUES (102, 'Громов', 'Илья', 'Сергеевич', 1, 1, 2, 2);
INSERT INTO KEYS (K, NAME, KTYPE) VALUES (1053721, 'Карта 016,05913', 0);
INSERT INTO KEYS (K, NAME, KTYPE) VALUES (1053722, 'Карта 016,05914', 0);
INSERT INTO KEYS (K, NAME, KTYPE) VALUES (2200001, 'Карта без владельца', 0);
INSERT INTO CKEYS (PKEY, PCARD, CARDTYPE, DFROM, DTO, PALEVEL, PGLEVEL, PMAKET)
  VALUES (1, 1, 0, '2026-01-01', '2027-12-31', 1, 1, 0);
INSERT INTO CKEYS (PKEY, PCARD, CARDTYPE, DFROM, DTO, PALEVEL, PGLEVEL, PMAKET)
  VALUES (2, 2, 0, '2026-01-01', '2027-12-31', 1, 1, 0);
-- The panel's key table as Server last wrote it: the three keys in cells 0 to 2.
EXECUTE PROCEDURE CREATEPANELKEYS (1, ' 1 ', '012534', NULL);
-- The operator starts the monitor; the service records the morning.
INSERT INTO EVENTS (D, T, PUSER, PCOMPUTER, APPLICATION, EVENT) VALUES (739951, 28800000, 1, 1, 6, 3);
INSERT INTO EVENTS (D, T, PCARD, APPLICATION, EVENT, POBJECT, PKEY, PALEVEL, PAZONEIN)
  VALUES (739951, 31500000, 2, 3, 100, 1, 2, 1, 1);
INSERT INTO EVENTS (D, T, PCARD, APPLICATION, EVENT, POBJECT, PKEY, PALEVEL, PAZONEIN)
  VALUES (739951, 32700000, 1, 3, 100, 1, 1, 1, 1);
INSERT INTO EVENTS (D, T, APPLICATION, EVENT, POBJECT, PKEY)
  VALUES (739951, 33000000, 3, 101, 1, 3);
INSERT INTO EVENTS (D, T, PCARD, APPLICATION, EVENT, POBJECT, PKEY, PALEVEL, PAZONEOUT)
  VALUES (739951, 45000000, 2, 3, 100, 2, 2, 1, 1);
