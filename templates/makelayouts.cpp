// Writes the invoice draft layout that ships with the program into the folder given: the
// report-layout form of "Rēķina projekts" in the classic journal, one page per case.
#include "platform/report/layoutfile.h"
#include "platform/report/report.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>
#include <exception>
#include <stdexcept>

using namespace report;

namespace {

// Every full-width item, horizontal line and right-hand column ends at this x, so 180 is the right
// edge of everything laid out below.
constexpr double width = 180; // A4 less 15 mm either side
// Used as the step between header rows, as the step between total rows and as the detail band's
// height. Each text is 5 high, which leaves 1 between rows.
constexpr double line = 6;

// Every font in the layout is Arial. The size may be fractional, and bold is off unless asked for.
QFont font(double points, bool bold = false)
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// A caption and its field on one line.
void row(Band &band, const QString &name, const QString &caption, const QString &field, double y)
{
    // The caption takes 0..38 and the field 40..180, so with width 180 the field is 140 wide. The
    // item names are the given name with lb or db in front.
    band.addLabel(QStringLiteral("lb") + name, caption, QRectF(0, y, 38, 5)).font = font(10, true);
    band.addDbText(QStringLiteral("db") + name, field, QRectF(40, y, width - 40, 5)).font
            = font(10);
}

// A total with its caption right-aligned before it.
Item &total(Band &band,
            const QString &name,
            const QString &caption,
            const QString &field,
            double y,
            bool bold = false)
{
    // The caption spans 60..145 and the value 148..180, 32 wide. Both are right-aligned, so the
    // captions end together and the amounts line up at the right edge.
    Item &c = band.addLabel(QStringLiteral("lb") + name, caption, QRectF(60, y, 85, 5));
    c.alignment = Qt::AlignRight;
    c.font = font(10, bold);
    Item &v = band.addDbText(QStringLiteral("db") + name, field, QRectF(148, y, width - 148, 5));
    v.alignment = Qt::AlignRight;
    v.font = font(10, bold);
    return v;
}

void draftLayout(Report &r)
{
    // A4 is 210 wide, so margins of 15 on each side leave exactly the 180 used as width.
    r.page.margins = QMarginsF(15, 15, 15, 15);
    r.font = font(10);
    r.title = QStringLiteral("Rēķina projekts");

    // The draft's rows are one case's: its header prints once, on the case's first row.
    Group &g = r.addGroup(QStringLiteral("grLieta"), QStringLiteral("NUMURS"), 70);
    Band &h = g.header;
    Item &title = h.addLabel(QStringLiteral("lbVirsraksts"),
                             QStringLiteral("RĒĶINA PROJEKTS"),
                             QRectF(0, 0, width, 8));
    title.font = font(14, true);
    title.alignment = Qt::AlignHCenter;
    Item &period = h.addDbText(QStringLiteral("dbPeriodsVardi"),
                               QStringLiteral("PERIODS_VARDI"),
                               QRectF(0, 9, width, 5));
    period.alignment = Qt::AlignHCenter;
    // These rows start below the title (0..8) and the period (9..14). Seven rows of 6 bring y to
    // 60, and the extra 2 make 62 for the upper rule. The captions then fill 63..68 and the lower
    // rule sits at 69, inside the 70 passed to addGroup.
    double y = 18;
    const char *rows[][3] = {{"Klients", "Klients :", "KLIENTS"},
                             {"RegNr", "Reģ. Nr. :", "REGNR"},
                             {"PvnKods", "PVN reģ. Nr. :", "PVNKODS"},
                             {"Adrese", "Adrese :", "JURIDADRESE"},
                             {"Lieta", "Lieta :", "NUMURS"},
                             {"Periods", "Periods :", "PERIODS"},
                             {"Datums", "Datums :", "DATUMS"}};
    // The names, captions and fields are UTF-8 literals, converted on each use so that captions
    // such as "Reģ. Nr. :" keep their Latvian letters.
    for (const auto &[name, caption, field] : rows) {
        row(h, QString::fromUtf8(name), QString::fromUtf8(caption), QString::fromUtf8(field), y);
        y += line;
    }
    y += 2;
    // The rectangle has zero height because a horizontal line needs only its y and its width.
    h.addShape(QStringLiteral("shAugsa"), ShapeKind::HorizontalLine, QRectF(0, y, width, 0));
    h.addLabel(QStringLiteral("lbPakalpojums"),
               QStringLiteral("Pakalpojumi"),
               QRectF(0, y + 1, 140, 5))
            .font
            = font(10, true);
    h.addLabel(QStringLiteral("lbDarbinieks"),
               QStringLiteral("Darbinieks"),
               QRectF(150, y + 1, 30, 5))
            .font
            = font(10, true);
    h.addShape(QStringLiteral("shApaksa"), ShapeKind::HorizontalLine, QRectF(0, y + 7, width, 0));

    // One row per contract and employee.
    Band &d = r.addBand(BandKind::Detail, QStringLiteral("Detalas"), line);
    // The detail texts are 9-point, in columns 0..84, 86..148 and 150..180. The third sits under
    // the Darbinieks caption at 150, and the first two sit under Pakalpojumi, which spans 0..140.
    d.addDbText(QStringLiteral("dbLigumsTxt"), QStringLiteral("LIGUMS_TXT"), QRectF(0, 0.5, 84, 5))
            .font
            = font(9);
    d.addDbText(QStringLiteral("dbLigums"), QStringLiteral("LIGUMS_GNOS"), QRectF(86, 0.5, 62, 5))
            .font
            = font(9);
    d.addDbText(QStringLiteral("dbInos"), QStringLiteral("INOS"), QRectF(150, 0.5, 30, 5)).font
            = font(9);

    // The case's totals, the same on every row: printed once from the last.
    Band &s = r.addBand(BandKind::Summary, QStringLiteral("Kopsummas"), 52);
    // This rule at y = 1 separates the totals from the last detail row.
    s.addShape(QStringLiteral("shKopa"), ShapeKind::HorizontalLine, QRectF(0, 1, width, 0));
    // The totals fall at y = 3, 9, 15, 21, 27, 33 and 39. Each y += line written as an argument
    // takes effect before its call, so the last row ends at 44, inside the band's 52.
    y = 3;
    total(s,
          QStringLiteral("Stundas"),
          QStringLiteral("Kopā stundas :"),
          QStringLiteral("KOPA_STUNDAS"),
          y);
    total(s,
          QStringLiteral("Pakalpojumi"),
          QStringLiteral("Pakalpojumi :"),
          QStringLiteral("PAKALPOJUMISUMMA"),
          y += line);
    // The discount's own text ("Atlaide/Discount 10%") at the left; empty without one.
    // Every amount as the draft's texts give them, with a decimal comma.
    total(s,
          QStringLiteral("Atlaide"),
          QStringLiteral("Atlaide :"),
          QStringLiteral("ATLAIDESUMMA_TXT"),
          y += line);
    // This text is added after the discount total has moved y to 15, so it shares that row, to the
    // left of the caption that starts at 60.
    s.addDbText(QStringLiteral("dbAtlaideTxt"), QStringLiteral("ATLAIDE_TXT"), QRectF(0, y, 58, 5));
    total(s,
          QStringLiteral("BezPvn"),
          QStringLiteral("Summa bez PVN :"),
          QStringLiteral("BEZPVNSUMMA"),
          y += line);
    total(s,
          QStringLiteral("Pvn"),
          QStringLiteral("PVN :"),
          QStringLiteral("PVNKOPSUMMA"),
          y += line);
    total(s,
          QStringLiteral("Avanss"),
          QStringLiteral("Avanss :"),
          QStringLiteral("AVANSSSUMMA_TXT"),
          y += line);
    // Only the amount due is bold.
    total(s,
          QStringLiteral("Kopsumma"),
          QStringLiteral("Kopā apmaksai :"),
          QStringLiteral("KOPSUMMA"),
          y += line,
          true);
}

} // namespace

int main(int argc, char *argv[])
{
    // The exit code is 2 for wrong use, 1 when the folder or the file cannot be made, and 0 on
    // success.
    if (argc != 2) {
        std::fprintf(stderr, "usage: corvantis-layouts FOLDER\n");
        return 2;
    }
    // This is set before the application object exists, so Qt needs no display. A QGuiApplication
    // is still built because the layout creates QFont objects.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    try {
        // The argument is taken in the local 8-bit encoding.
        const QDir folder(QString::fromLocal8Bit(argv[1]));
        // mkpath also succeeds when the folder already exists, so running again into the same
        // folder does not fail here.
        if (!QDir().mkpath(folder.path()))
            throw std::runtime_error("cannot make the folder");
        Report r;
        draftLayout(r);
        // Any std::exception thrown while the layout is built or saved is printed below, and the
        // program ends with code 1.
        saveLayout(r, folder.filePath(QStringLiteral("RekinaProjekts.qr2")));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "corvantis-layouts: %s\n", e.what());
        return 1;
    }
    return 0;
}
