/*
 * Test scaffolding in which each WordFixture owns one temporary directory. It writes DocxWriter
 * templates into that directory and opens them as word::Document. It can also save a document,
 * check that every part of the package parses, and reopen it. Every path resolves inside the
 * directory, which QTemporaryDir removes with its contents when the fixture is destroyed.
 */
#pragma once

#include "platform/word/document.h"
#include "tests/support/docxwriter.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// A temporary folder with a template written from a DocxWriter, opened as a document.
struct WordFixture
{
    QTemporaryDir dir;

    QString path(const QString &name) const { return dir.filePath(name); }

    word::Document open(const testsupport::DocxWriter &writer,
                        const QString &name = QStringLiteral("template.docx"))
    {
        // The template is written under the given name, so a second template in the same fixture
        // needs a different name or it overwrites the first.
        writer.write(path(name));
        return word::Document::open(path(name));
    }

    word::Document openBody(const QString &body)
    {
        testsupport::DocxWriter writer;
        writer.setBody(body);
        return open(writer);
    }

    // Saves, checks that every part parses, and opens the output again.
    word::Document roundTrip(word::Document &doc, const QString &name = QStringLiteral("out.docx"))
    {
        doc.save(path(name));
        // checkPackage yields an empty string when the package is sound and a description
        // otherwise. EXPECT_TRUE is non-fatal, so the output is still reopened and the caller's
        // checks still run.
        const QString problem = testsupport::checkPackage(path(name));
        EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
        return word::Document::open(path(name));
    }

    // Reads the main part straight from the zip, defaulting to the file roundTrip writes. An
    // absent entry gives an empty string, since QMap::value returns a default-constructed value.
    QString documentXml(const QString &name = QStringLiteral("out.docx")) const
    {
        return QString::fromUtf8(
                testsupport::unzipAll(path(name)).value(QStringLiteral("word/document.xml")));
    }
};

// Collects each range's text in order, so a whole document's paragraphs can be compared against
// one QStringList.
inline QStringList texts(const QList<word::Range> &ranges)
{
    QStringList out;
    for (const word::Range &r : ranges)
        out.append(r.text());
    return out;
}
