/* Payments and their allocations to invoices. A payment or an invoice that allocations still
   refer to cannot be deleted. */

CREATE TABLE O_APMAKS_HD (
  ISN INTEGER NOT NULL,
  ISKLIENTS INTEGER NOT NULL,
  ISAPMAKSVEIDS INTEGER NOT NULL,
  DATUMS TIMESTAMP NOT NULL,
  NUMURS VARCHAR(20) NOT NULL,
  SUMMA DOUBLE PRECISION,
  PARPALIKUMS DOUBLE PRECISION,
  ISUSER_NEW INTEGER,
  ISUSER_EDIT INTEGER,
  IEVDAT_NEW TIMESTAMP,
  IEVDAT_EDIT TIMESTAMP,
  /* The bank statement line the payment was written from (a digest of what tells it apart) and
     how many payments that line was written as; '' for a payment typed by hand. NULL only on a
     payment written before lines were recorded. */
  IZRAKSTA_RINDA VARCHAR(64) DEFAULT '',
  IZRAKSTA_DALAS INTEGER,
  /* Which of those payments this is, from 1; NULL before the parts were kept. */
  IZRAKSTA_DALA INTEGER,
  CONSTRAINT PK_O_APMAKS_HD PRIMARY KEY (ISN),
  CONSTRAINT FK_O_APMAKS_HD_KLIENTS FOREIGN KEY (ISKLIENTS) REFERENCES N_KLIENTS (ISN),
  CONSTRAINT FK_O_APMAKS_HD_APMVEIDS FOREIGN KEY (ISAPMAKSVEIDS) REFERENCES N_APMVEIDS (ISN)
);

/* One row for each bank statement line entered, under the key its payments carry in
   IZRAKSTA_RINDA: the key being unique, two workstations saving one statement enter each line
   once. What the bank says of the line (its day, direction, amount, the statement's own account,
   the payer's account and the bank's references, one per text line) tells it again however
   another file writes it; payers without an account are told apart by their names (MAKSATAJS,
   as read; NULL on a line entered before names were kept). The references the payer wrote
   (MAKSATAJA_ATSAUCES: EndToEndId, InstrId) pair only a notification with a statement, so each
   line keeps the message it came in (ZINOJUMS: 'P' a notification, 'I' a statement; NULL on a
   line typed in, and on one entered before, whose ATSAUCES hold the payer's references too).
   DALAS keeps the parts it was written
   as ("client:amount:invoices|" each, the invoices it paid separated by ","; "client:amount|"
   before they were kept), so that a deleted one can be entered again alone, as it was. Rows of
   lines typed in, and those the upgrade made from earlier payments, have only the key, the day
   and their parts' count on the payments. The line is forgotten with its last payment, but for
   one a purge has taken payments of: ATTIRITS keeps the purge's day, and the line stays entered
   whole with none. A line of another file found to be this one and not entered (a notification's
   statement line, or the other way round) is kept in PARA_RINDA by its key: from then on this line
   pairs with no other. Payers are compared on the bank's names in full, kept as digests:
   MAKSATAJA_ATSLEGA of the name, MAKSATAJA_LIDZIBA of its words in any order (lines entered before
   have none and are compared on MAKSATAJS). */
CREATE TABLE O_IZRAKSTA_RINDAS (
  ATSLEGA VARCHAR(64) NOT NULL,
  DATUMS DATE,
  VIRZIENS CHAR(1),
  SUMMA NUMERIC(18,2),
  KONTS VARCHAR(40),
  PRETKONTS VARCHAR(40),
  MAKSATAJS VARCHAR(100),
  ATSAUCES VARCHAR(1000),
  MAKSATAJA_ATSAUCES VARCHAR(1000),
  ZINOJUMS CHAR(1),
  DALAS VARCHAR(4000),
  VERSIJA INTEGER DEFAULT 0 NOT NULL,
  ATTIRITS DATE,
  PARA_RINDA VARCHAR(64),
  MAKSATAJA_ATSLEGA VARCHAR(64),
  MAKSATAJA_LIDZIBA VARCHAR(64),
  CONSTRAINT PK_O_IZRAKSTA_RINDAS PRIMARY KEY (ATSLEGA)
);

CREATE INDEX IX_O_IZRAKSTA_RINDAS_DATUMS ON O_IZRAKSTA_RINDAS (DATUMS);

/* No client column here: the reports join this table with others and name ISKLIENTS bare. */
CREATE TABLE O_APMAKS_DT (
  ISN INTEGER NOT NULL,
  ISAPMAKSHD INTEGER NOT NULL,
  ISPAVOUTHD INTEGER NOT NULL,
  SUMMA DOUBLE PRECISION,
  NUMURS VARCHAR(40),
  DATUMS TIMESTAMP,
  ISUSER_NEW INTEGER,
  ISUSER_EDIT INTEGER,
  IEVDAT_NEW TIMESTAMP,
  IEVDAT_EDIT TIMESTAMP,
  CONSTRAINT PK_O_APMAKS_DT PRIMARY KEY (ISN),
  CONSTRAINT FK_O_APMAKS_DT_HD FOREIGN KEY (ISAPMAKSHD) REFERENCES O_APMAKS_HD (ISN),
  CONSTRAINT FK_O_APMAKS_DT_PAVOUT FOREIGN KEY (ISPAVOUTHD) REFERENCES O_PAVOUT_HD (ISN)
);

/* The payments ('A') and invoices ('R') before a purge's day that it keeps, because an allocation
   joins them to a kept one; worked out and read in the purge's own transaction. */
CREATE GLOBAL TEMPORARY TABLE O_ATTIRISANA_PALIEK (
  VEIDS CHAR(1) NOT NULL,
  ISN INTEGER NOT NULL,
  CONSTRAINT PK_O_ATTIRISANA_PALIEK PRIMARY KEY (VEIDS, ISN)
) ON COMMIT DELETE ROWS;

CREATE INDEX IX_O_APMAKS_HD_DATUMS ON O_APMAKS_HD (DATUMS);
CREATE INDEX IX_O_APMAKS_HD_IZRAKSTA_RINDA ON O_APMAKS_HD (IZRAKSTA_RINDA);

CREATE GENERATOR O_APMAKS_HDGEN;
CREATE GENERATOR O_APMAKS_DTGEN;

SET TERM ^ ;

CREATE TRIGGER O_APMAKS_HD_BI FOR O_APMAKS_HD ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
  IF (NEW.ISN IS NULL) THEN NEW.ISN = GEN_ID(O_APMAKS_HDGEN, 1);
END^

CREATE TRIGGER O_APMAKS_HD_AD FOR O_APMAKS_HD ACTIVE AFTER DELETE POSITION 0 AS
BEGIN
  IF (OLD.IZRAKSTA_RINDA > '' AND NOT EXISTS (SELECT 1 FROM O_APMAKS_HD
      WHERE IZRAKSTA_RINDA = OLD.IZRAKSTA_RINDA)) THEN
    DELETE FROM O_IZRAKSTA_RINDAS WHERE ATSLEGA = OLD.IZRAKSTA_RINDA AND ATTIRITS IS NULL;
END^

/* No payment of a locked day is added, changed or deleted: neither its day, client, type, number
   nor its whole amount. How much of it is spent and how much is left as an advance moves with its
   allocations, which are refused on their own; the statement line it was written from may still be
   noted on it. */
CREATE TRIGGER O_APMAKS_HD_DIENA FOR O_APMAKS_HD ACTIVE BEFORE INSERT OR UPDATE OR DELETE POSITION 5 AS
BEGIN
  IF (INSERTING) THEN
    EXECUTE PROCEDURE DIENA_ATVERTA NEW.DATUMS;
  ELSE IF (DELETING) THEN
    EXECUTE PROCEDURE DIENA_ATVERTA OLD.DATUMS;
  ELSE IF (NEW.DATUMS IS DISTINCT FROM OLD.DATUMS OR NEW.ISKLIENTS IS DISTINCT FROM OLD.ISKLIENTS
      OR NEW.ISAPMAKSVEIDS IS DISTINCT FROM OLD.ISAPMAKSVEIDS OR NEW.NUMURS IS DISTINCT FROM OLD.NUMURS
      OR ABS(COALESCE(NEW.SUMMA, 0) + COALESCE(NEW.PARPALIKUMS, 0) - COALESCE(OLD.SUMMA, 0)
             - COALESCE(OLD.PARPALIKUMS, 0)) >= 0.005) THEN
  BEGIN
    EXECUTE PROCEDURE DIENA_ATVERTA OLD.DATUMS;
    IF (NEW.DATUMS IS DISTINCT FROM OLD.DATUMS) THEN
      EXECUTE PROCEDURE DIENA_ATVERTA NEW.DATUMS;
  END
END^

CREATE TRIGGER O_APMAKS_DT_BI FOR O_APMAKS_DT ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
  IF (NEW.ISN IS NULL) THEN NEW.ISN = GEN_ID(O_APMAKS_DTGEN, 1);
END^

/* An allocation is of the later day of its payment and its invoice, the first it could be made
   on: one of a locked day is neither added nor undone, so an invoice it paid stays paid, while an
   old invoice is paid today and an old advance is spent on a new invoice. */
CREATE TRIGGER O_APMAKS_DT_DIENA FOR O_APMAKS_DT ACTIVE BEFORE INSERT OR UPDATE OR DELETE POSITION 5 AS
DECLARE VARIABLE MAKSA TIMESTAMP;
DECLARE VARIABLE REKINS TIMESTAMP;
BEGIN
  IF (INSERTING OR UPDATING) THEN
  BEGIN
    MAKSA = NULL;
    REKINS = NULL;
    SELECT DATUMS FROM O_APMAKS_HD WHERE ISN = NEW.ISAPMAKSHD INTO :MAKSA;
    SELECT DATUMS FROM O_PAVOUT_HD WHERE ISN = NEW.ISPAVOUTHD INTO :REKINS;
    EXECUTE PROCEDURE DIENA_ATVERTA MAXVALUE(COALESCE(MAKSA, REKINS), COALESCE(REKINS, MAKSA));
  END
  IF (DELETING OR (UPDATING AND (OLD.ISAPMAKSHD IS DISTINCT FROM NEW.ISAPMAKSHD
      OR OLD.ISPAVOUTHD IS DISTINCT FROM NEW.ISPAVOUTHD))) THEN
  BEGIN
    MAKSA = NULL;
    REKINS = NULL;
    SELECT DATUMS FROM O_APMAKS_HD WHERE ISN = OLD.ISAPMAKSHD INTO :MAKSA;
    SELECT DATUMS FROM O_PAVOUT_HD WHERE ISN = OLD.ISPAVOUTHD INTO :REKINS;
    EXECUTE PROCEDURE DIENA_ATVERTA MAXVALUE(COALESCE(MAKSA, REKINS), COALESCE(REKINS, MAKSA));
  END
END^

SET TERM ; ^
