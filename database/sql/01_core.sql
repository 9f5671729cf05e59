/* Application core and administration: settings, users, log-ons, audit log, locked days.
   Dates are TIMESTAMP (midnight for a date without time): the free reports read this database
   over an SQL dialect 1 connection, which cannot reference the DATE type. */

/* The office settings, exactly one row (ISN 10), created by the program when missing. */
CREATE TABLE N_ISI (
  ISN INTEGER NOT NULL,
  ORGNOS VARCHAR(250),
  ORGADR VARCHAR(250),
  REG_NR VARCHAR(30),
  PVN_KODS VARCHAR(30),
  BANKNOS VARCHAR(100),
  BANKKODS VARCHAR(30),
  BANKKONTS VARCHAR(30),
  DIREKT_FIO VARCHAR(100),
  DIREKT_TEL VARCHAR(50),
  DIREKTAMATS VARCHAR(100),
  HOST_OUT VARCHAR(60),
  USER_NAME_MAIL VARCHAR(60),
  USER_MAIL VARCHAR(100),
  REKINA_PREFIX VARCHAR(20),
  KL_LIGUMA_NR_PREFIX VARCHAR(20),
  PAVNR_COUNTER INTEGER,
  BLOKDIENAS INTEGER,
  /* The discount service, not enforced: a merge may delete the service and leaves this key as it is. */
  ISATLAIDE INTEGER,
  FORMATS_QR2_DOC INTEGER,
  ISUSER_NEW INTEGER,
  ISUSER_EDIT INTEGER,
  IEVDAT_NEW TIMESTAMP,
  IEVDAT_EDIT TIMESTAMP,
  CONSTRAINT PK_N_ISI PRIMARY KEY (ISN)
);

/* Users. GNOS holds the scrambled name, whose bytes may take any value, so it is raw octets. */
CREATE TABLE N_USERS (
  ISN INTEGER NOT NULL,
  GNOS VARCHAR(200) CHARACTER SET OCTETS NOT NULL,
  /* An Argon2id string, or a hash of the old form "32 hex digits:salt". */
  PASWORD VARCHAR(128),
  IESPEJAS BLOB SUB_TYPE TEXT,
  ISUSERGROUP INTEGER NOT NULL,
  ISAGENTS INTEGER,
  ISAGENTSLIST BLOB SUB_TYPE TEXT,
  REPORT_OUT VARCHAR(100),
  NERADITCENAS VARCHAR(1),
  /* Record stamps are not enforced references: a user who made records can still be deleted. */
  ISUSER_NEW INTEGER,
  ISUSER_EDIT INTEGER,
  IEVDAT_NEW TIMESTAMP,
  IEVDAT_EDIT TIMESTAMP,
  CONSTRAINT PK_N_USERS PRIMARY KEY (ISN),
  CONSTRAINT UQ_N_USERS_GNOS UNIQUE (GNOS)
);

/* One row per log-on. ISUSER is not enforced, so that a user who has logged on can be deleted. */
CREATE TABLE O_LOGON (
  ISN INTEGER NOT NULL,
  ISUSER INTEGER,
  START_TIME TIMESTAMP,
  END_TIME TIMESTAMP,
  LOGOFF VARCHAR(10),
  CONSTRAINT PK_O_LOGON PRIMARY KEY (ISN)
);

/* Audit records, written without a key. */
CREATE TABLE O_OPERACIJAS (
  TAUSTINS VARCHAR(10),
  IEVKODS VARCHAR(20),
  IEVDAT TIMESTAMP,
  IEVLAIKS VARCHAR(10),
  DATUMS TIMESTAMP,
  NUMURS VARCHAR(20),
  BAZE VARCHAR(20),
  ISN_BAZE INTEGER,
  PIEZIMES VARCHAR(100),
  PIEZIMES2 BLOB SUB_TYPE TEXT
);

/* Locked days: one row per day, ISN always 1. */
CREATE TABLE O_DIENAS (
  ISN INTEGER DEFAULT 1 NOT NULL,
  DATUMS TIMESTAMP NOT NULL,
  FLAG VARCHAR(1),
  CONSTRAINT UQ_O_DIENAS_DATUMS UNIQUE (DATUMS)
);

/* A worksheet import's claim on the list it writes, under the list's table name. The row is
   inserted in a transaction of the import's own and never committed: another workstation's
   import of the same list waits for it, and so finds the first one's rows already there. */
CREATE TABLE O_IMPORTI (
  SARAKSTS VARCHAR(31) NOT NULL,
  CONSTRAINT PK_O_IMPORTI PRIMARY KEY (SARAKSTS)
);

/* The days the indexes' statistics were computed for the whole database, one row each: the
   workstation whose row of the day commits computes them. No other table's work touches it. */
CREATE TABLE O_STATISTIKAS_DIENAS (
  DIENA DATE NOT NULL,
  CONSTRAINT PK_O_STATISTIKAS_DIENAS PRIMARY KEY (DIENA)
);

CREATE GENERATOR N_USERSGEN;
CREATE GENERATOR O_LOGONGEN;

/* A write of a row dated on a locked day, refused by the database whatever door it came through;
   the program reads the day after the mark and names it. */
CREATE EXCEPTION E_DIENA_BLOKETA 'DIENA_BLOKETA @1';

SET TERM ^ ;

CREATE TRIGGER N_USERS_BI FOR N_USERS ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
  IF (NEW.ISN IS NULL) THEN NEW.ISN = GEN_ID(N_USERSGEN, 1);
END^

CREATE TRIGGER O_LOGON_BI FOR O_LOGON ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
  IF (NEW.ISN IS NULL) THEN NEW.ISN = GEN_ID(O_LOGONGEN, 1);
END^

/* A day is stored without its time of day, so that the unique date means one row per day. */
CREATE TRIGGER O_DIENAS_BIU FOR O_DIENAS ACTIVE BEFORE INSERT OR UPDATE POSITION 0 AS
BEGIN
  NEW.DATUMS = CAST(CAST(NEW.DATUMS AS DATE) AS TIMESTAMP);
END^

/* Refuses a day that is locked: its O_DIENAS row says "T", or N_ISI.BLOKDIENAS = N is above 0 and
   the day is older than the last N days up to today. The triggers of the journal, the invoices and
   the payments run it for every row they add, change or delete. The first open day is read once
   per transaction (a commit retaining makes a new one) and kept in its context; a purge and a
   merge, which exist to change old records, set BLOKETAS_DIENAS_ATLAUTAS to 'T' in theirs. */
CREATE PROCEDURE DIENA_ATVERTA (DATUMS TIMESTAMP) AS
DECLARE VARIABLE DIENA DATE;
DECLARE VARIABLE PIRMA DATE;
DECLARE VARIABLE N INTEGER;
DECLARE VARIABLE CONTEXT_SET INTEGER;
BEGIN
  IF (DATUMS IS NULL OR RDB$GET_CONTEXT('USER_TRANSACTION', 'BLOKETAS_DIENAS_ATLAUTAS') = 'T') THEN
    EXIT;
  DIENA = CAST(DATUMS AS DATE);
  IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'DIENAS_TRANSAKCIJA') IS DISTINCT FROM
      CAST(CURRENT_TRANSACTION AS VARCHAR(20))) THEN
  BEGIN
    N = NULL;
    SELECT FIRST 1 BLOKDIENAS FROM N_ISI INTO :N;
    PIRMA = NULL;
    IF (N > 0 AND N <= DATEDIFF(DAY FROM DATE '0001-01-01' TO CURRENT_DATE)) THEN
      PIRMA = DATEADD(1 - N DAY TO CURRENT_DATE);
    CONTEXT_SET = RDB$SET_CONTEXT('USER_TRANSACTION', 'DIENAS_ATVERTAS_NO', PIRMA);
    CONTEXT_SET = RDB$SET_CONTEXT('USER_TRANSACTION', 'DIENAS_TRANSAKCIJA', CURRENT_TRANSACTION);
  END
  ELSE
    PIRMA = CAST(RDB$GET_CONTEXT('USER_TRANSACTION', 'DIENAS_ATVERTAS_NO') AS DATE);
  IF (DIENA < PIRMA OR EXISTS (SELECT 1 FROM O_DIENAS WHERE DATUMS = CAST(:DIENA AS TIMESTAMP)
      AND FLAG = 'T' AND ISN >= 1)) THEN
    EXCEPTION E_DIENA_BLOKETA USING (CAST(DIENA AS VARCHAR(10)));
END^

SET TERM ; ^
