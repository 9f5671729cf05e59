#include "core/session/mainformdati.h"

TMainFormDati *MainFormDati = nullptr;

TMainFormDati::TMainFormDati()
    : CORVANTIS_DB(fb::ConnectionParams::withSettings(QString(), QStringLiteral("WIN1257_LV")))
    , CORVANTIS_DB_TRAN(CORVANTIS_DB, fb::TransactionParams::shared())
{}

TMainFormDati::~TMainFormDati()
{
    if (MainFormDati == this)
        MainFormDati = nullptr;
}

void TMainFormDati::LoadSystemSettings()
{
    const QString select
            = QStringLiteral("SELECT ISN, ORGNOS, REG_NR, FORMATS_QR2_DOC, ISATLAIDE FROM N_ISI");
    fb::Query q(CORVANTIS_DB_TRAN, select);
    q.open();
    if (q.field("ISN").asInt() == 0) {
        q.close();
        fb::Query ins(CORVANTIS_DB_TRAN,
                      QStringLiteral("INSERT INTO N_ISI (ISN, ORGNOS, REG_NR) VALUES (10, :ORGNOS,"
                                     " :REG_NR)"));
        ins.exec({{"ORGNOS", QStringLiteral("OSTRELM")}, {"REG_NR", QStringLiteral("OSTRELM")}});
        if (CORVANTIS_DB_TRAN.active())
            CORVANTIS_DB_TRAN.commitRetaining();
        q.open();
    }
    OrganisationName = q.field("ORGNOS").asString();
    OrganisationRegNo = q.field("REG_NR").asString();
    InvoiceDocFormat = q.field("FORMATS_QR2_DOC").asInt();
    DiscountServiceIsn = q.field("ISATLAIDE").asInt();
}
