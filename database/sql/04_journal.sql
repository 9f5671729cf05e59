/* Operations journal and invoices. The invoice totals are kept by the database from the lines. */

/* ISPAVOUTDT names the invoice line made from the entry. It is not enforced and keeps its value
   when that line is deleted. */
CREATE TABLE O_ZURNALS (
  ISN INTEGER NOT NULL,
  ISKLIENTS INTEGER,
  ISLIETA INTEGER,
  ISLIGUMS INTEGER,
  ISAGENTS INTEGER,
  ISPRECE INTEGER,
  ISPAVOUTDT INTEGER,
  DATUMS TIMESTAMP NOT NULL,
  TXT_REKINA BLOB SUB_TYPE TEXT,
  ILGUMS DOUBLE PRECISION,
  ILGUMS_REKINA DOUBLE PRECISION,
  CENA DOUBLE PRECISION,
  NODOKLIS DOUBLE PRECISION,
  ATLAIDE DOUBLE PRECISION,
  VALUTA VARCHAR(3),
  NEIEKLAUT_REKINA VARCHAR(1),
  REKINS_IZRAKSTITS VARCHAR(1),
  PIEZIMES BLOB SUB_TYPE TEXT,
  ISUSER_NEW INTEGER,
  ISUSER_EDIT INTEGER,
  IEVDAT_NEW TIMESTAMP,
  IEVDAT_EDIT TIMESTAMP,
  DOC_LINKI BLOB SUB_TYPE TEXT,
  CONSTRAINT PK_O_ZURNALS PRIMARY KEY (ISN),
  CONSTRAINT FK_O_ZURNALS_KLIENTS FOREIGN KEY (ISKLIENTS) REFERENCES N_KLIENTS (ISN),
  CONSTRAINT FK_O_ZURNALS_LIETA FOREIGN KEY (ISLIETA) REFERENCES N_LIETA (ISN),
  CONSTRAINT FK_O_ZURNALS_LIGUMS FOREIGN KEY (ISLIGUMS) REFERENCES N_LIGUMS (ISN),
  CONSTRAINT FK_O_ZURNALS_AGENTS FOREIGN KEY (ISAGENTS) REFERENCES N_AGENTS (ISN),
  CONSTRAINT FK_O_ZURNALS_PRECE FOREIGN KEY (ISPRECE) REFERENCES N_PRECE (ISN)
);

/* A journal entry made by the worksheet import keeps the sheet row it came from: ATSLEGA is a
   64-character digest of the values the import reads from the row (the day, the numbers, the texts
   trimmed with inner blanks collapsed; all but the invoiced mark) and of the row's place among the
   rows alike in them, the first being 1. A row whose key is here is passed over however its entry
   was edited since. An entry keeps one key, and the key goes with it. The keys are read whole by
   the import and never looked up here: an index on digests, each put in a random place of it,
   would cost the import more than all its other writes, and two workstations never add one row
   twice because their imports of a list take turns. Entries typed in, and those imported before
   keys were kept, have none. DARBA_ATSLEGA is the digest of the same values but the hours and
   amounts, with the row's place among the rows alike in those: a row found by it alone was changed
   in its hours or amounts after its import. Keys kept before it, digests of the cells' texts, are
   made over by the next import that finds them. */
CREATE TABLE O_IMPORTA_RINDAS (
  ATSLEGA VARCHAR(64) CHARACTER SET ASCII NOT NULL,
  ISZURNALS INTEGER NOT NULL,
  DARBA_ATSLEGA VARCHAR(64) CHARACTER SET ASCII,
  CONSTRAINT PK_O_IMPORTA_RINDAS PRIMARY KEY (ISZURNALS)
);

/* Invoice headers. BEZPVNSUMMA, PVNSUMMA and KOPSUMMA are derived from the lines by the triggers
   below, whatever a statement writes into them. */
CREATE TABLE O_PAVOUT_HD (
  ISN INTEGER NOT NULL,
  ISKLIENTS INTEGER,
  ISLIGUMS INTEGER,
  ISLIETA INTEGER,
  DATUMS TIMESTAMP NOT NULL,
  SERIJA VARCHAR(20),
  /* Journal invoices are numbered REKINA_PREFIX (up to 20) followed by the counter. */
  NUMURS VARCHAR(40) NOT NULL,
  APMAKS_LIDZ TIMESTAMP,
  APMAKS_SUM DOUBLE PRECISION,
  /* The pay dialog stores the whole document number here, not only its first 20 characters. */
  APMAKS_NR VARCHAR(100),
  APMAKS_DAT TIMESTAMP,
  KOMENTARS BLOB SUB_TYPE TEXT,
  KOPSUMMA DOUBLE PRECISION,
  PVNSUMMA DOUBLE PRECISION,
  BEZPVNSUMMA DOUBLE PRECISION,
  ISUSER_NEW INTEGER,
  ISUSER_EDIT INTEGER,
  IEVDAT_NEW TIMESTAMP,
  IEVDAT_EDIT TIMESTAMP,
  ISAPMAKSVEIDS INTEGER,
  ATLAIDE DOUBLE PRECISION,
  /* The client's advance the invoice's document took off when it was first made, at most the
     invoice's total: a reprint states it again, whatever the client's advance is by then. NULL
     until the document is made. */
  AVANSS DOUBLE PRECISION,
  CONSTRAINT PK_O_PAVOUT_HD PRIMARY KEY (ISN),
  CONSTRAINT FK_O_PAVOUT_HD_KLIENTS FOREIGN KEY (ISKLIENTS) REFERENCES N_KLIENTS (ISN),
  CONSTRAINT FK_O_PAVOUT_HD_LIGUMS FOREIGN KEY (ISLIGUMS) REFERENCES N_LIGUMS (ISN),
  CONSTRAINT FK_O_PAVOUT_HD_LIETA FOREIGN KEY (ISLIETA) REFERENCES N_LIETA (ISN),
  CONSTRAINT FK_O_PAVOUT_HD_APMVEIDS FOREIGN KEY (ISAPMAKSVEIDS) REFERENCES N_APMVEIDS (ISN)
);

/* Invoice lines. A header that still has lines cannot be deleted. */
CREATE TABLE O_PAVOUT_DT (
  ISN INTEGER NOT NULL,
  ISPAVOUTHD INTEGER NOT NULL,
  ISPRECE INTEGER NOT NULL,
  CENA DOUBLE PRECISION,
  DAUDZUMS DOUBLE PRECISION,
  ATLAIDE DOUBLE PRECISION,
  NODOKLIS DOUBLE PRECISION,
  KOMENTARS BLOB SUB_TYPE TEXT,
  ISUSER_NEW INTEGER,
  ISUSER_EDIT INTEGER,
  IEVDAT_NEW TIMESTAMP,
  IEVDAT_EDIT TIMESTAMP,
  PAKALP_DAT TIMESTAMP,
  CONSTRAINT PK_O_PAVOUT_DT PRIMARY KEY (ISN),
  CONSTRAINT FK_O_PAVOUT_DT_HD FOREIGN KEY (ISPAVOUTHD) REFERENCES O_PAVOUT_HD (ISN),
  CONSTRAINT FK_O_PAVOUT_DT_PRECE FOREIGN KEY (ISPRECE) REFERENCES N_PRECE (ISN)
);

CREATE INDEX IX_O_ZURNALS_DATUMS ON O_ZURNALS (DATUMS);
CREATE INDEX IX_O_ZURNALS_ISPAVOUTDT ON O_ZURNALS (ISPAVOUTDT);
CREATE INDEX IX_O_PAVOUT_HD_DATUMS ON O_PAVOUT_HD (DATUMS);
CREATE INDEX IX_O_PAVOUT_HD_NUMURS ON O_PAVOUT_HD (NUMURS);
/* An invoice number is one in its series in any letter case: the save looks it up by this. Old
   invoices may hold one twice, so it is no unique index. */
CREATE INDEX IX_O_PAVOUT_HD_NUMURS_UPPER ON O_PAVOUT_HD COMPUTED BY (UPPER(NUMURS));

CREATE GENERATOR O_ZURNALSGEN;
CREATE GENERATOR O_PAVOUT_HDGEN;
CREATE GENERATOR O_PAVOUT_DTGEN;

SET TERM ^ ;

CREATE TRIGGER O_ZURNALS_BI FOR O_ZURNALS ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
  IF (NEW.ISN IS NULL) THEN NEW.ISN = GEN_ID(O_ZURNALSGEN, 1);
END^

CREATE TRIGGER O_ZURNALS_AD FOR O_ZURNALS ACTIVE AFTER DELETE POSITION 0 AS
BEGIN
  DELETE FROM O_IMPORTA_RINDAS WHERE ISZURNALS = OLD.ISN;
END^

CREATE TRIGGER O_PAVOUT_HD_BI FOR O_PAVOUT_HD ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
  IF (NEW.ISN IS NULL) THEN NEW.ISN = GEN_ID(O_PAVOUT_HDGEN, 1);
END^

CREATE TRIGGER O_PAVOUT_DT_BI FOR O_PAVOUT_DT ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
  IF (NEW.ISN IS NULL) THEN NEW.ISN = GEN_ID(O_PAVOUT_DTGEN, 1);
END^

/* The totals are the sums of the lines' amounts, each rounded to cents once: per line, without VAT
   CENA * DAUDZUMS * (1 + ATLAIDE/100) and VAT that times NODOKLIS/100, an empty value counting as 0,
   each rounded to 2 decimals, halves away from zero (a fraction from 0.49999999 counts as a half);
   KOPSUMMA is the two sums together. They are recomputed when a header is inserted and when its
   lines change (the line trigger names the header in the transaction's context while it writes
   it); any other write of a header keeps the totals it has, whatever the statement writes into
   them, so that an invoice keeps the totals it was issued with. */
CREATE TRIGGER O_PAVOUT_HD_TOTALS FOR O_PAVOUT_HD ACTIVE BEFORE INSERT OR UPDATE POSITION 10 AS
DECLARE VARIABLE NET DOUBLE PRECISION;
DECLARE VARIABLE VAT DOUBLE PRECISION;
DECLARE VARIABLE P DOUBLE PRECISION;
DECLARE VARIABLE W DOUBLE PRECISION;
DECLARE VARIABLE LINE_NET DOUBLE PRECISION;
DECLARE VARIABLE LINE_VAT DOUBLE PRECISION;
BEGIN
  IF (UPDATING AND RDB$GET_CONTEXT('USER_TRANSACTION', 'O_PAVOUT_TOTALS') IS DISTINCT FROM
      CAST(NEW.ISN AS VARCHAR(12))) THEN
  BEGIN
    NEW.BEZPVNSUMMA = OLD.BEZPVNSUMMA;
    NEW.PVNSUMMA = OLD.PVNSUMMA;
    NEW.KOPSUMMA = OLD.KOPSUMMA;
    EXIT;
  END

  /* Whole cents, so that the sums carry no binary remainder. */
  NET = 0;
  VAT = 0;
  FOR SELECT COALESCE(CENA, 0) * COALESCE(DAUDZUMS, 0) * (1 + COALESCE(ATLAIDE, 0) / 100),
             COALESCE(CENA, 0) * COALESCE(DAUDZUMS, 0) * COALESCE(NODOKLIS, 0) / 100
             * (1 + COALESCE(ATLAIDE, 0) / 100)
        FROM O_PAVOUT_DT
        WHERE ISPAVOUTHD = NEW.ISN
        INTO :LINE_NET, :LINE_VAT
  DO BEGIN
    P = LINE_NET * 100;
    W = TRUNC(P);
    IF (P - W >= 0.49999999) THEN W = W + 1;
    ELSE IF (P - W <= -0.49999999) THEN W = W - 1;
    NET = NET + W;

    P = LINE_VAT * 100;
    W = TRUNC(P);
    IF (P - W >= 0.49999999) THEN W = W + 1;
    ELSE IF (P - W <= -0.49999999) THEN W = W - 1;
    VAT = VAT + W;
  END

  NEW.BEZPVNSUMMA = NET / 100;
  NEW.PVNSUMMA = VAT / 100;
  NEW.KOPSUMMA = (NET + VAT) / 100;
END^

/* A line change writes its header (and, when a line moves, its former header), which recomputes
   the totals through the trigger of the header. */
CREATE TRIGGER O_PAVOUT_DT_TOTALS FOR O_PAVOUT_DT ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 10 AS
DECLARE VARIABLE CONTEXT_SET INTEGER;
BEGIN
  IF (INSERTING OR UPDATING) THEN
  BEGIN
    CONTEXT_SET = RDB$SET_CONTEXT('USER_TRANSACTION', 'O_PAVOUT_TOTALS', NEW.ISPAVOUTHD);
    UPDATE O_PAVOUT_HD SET KOPSUMMA = KOPSUMMA WHERE ISN = NEW.ISPAVOUTHD;
  END
  IF (DELETING OR (UPDATING AND OLD.ISPAVOUTHD IS DISTINCT FROM NEW.ISPAVOUTHD)) THEN
  BEGIN
    CONTEXT_SET = RDB$SET_CONTEXT('USER_TRANSACTION', 'O_PAVOUT_TOTALS', OLD.ISPAVOUTHD);
    UPDATE O_PAVOUT_HD SET KOPSUMMA = KOPSUMMA WHERE ISN = OLD.ISPAVOUTHD;
  END
  CONTEXT_SET = RDB$SET_CONTEXT('USER_TRANSACTION', 'O_PAVOUT_TOTALS', NULL);
END^

SET TERM ; ^
