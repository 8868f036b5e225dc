/*
 * Checks how a buffer recognises the line that ends a source table while the bytes arrive in
 * pieces. One set of sample texts feeds two tests: the first appends each text whole, the second
 * embeds it in a longer stream and cuts that stream in many ways. The static search over a
 * complete text serves as the reference for the incremental append. A last test covers the size
 * limit and what the buffer holds after a refusal.
 */
#include "NTRIPSourceTableBuffer.h"

#include <QtCore/QRandomGenerator>
#include <QtTest/QTest>

using Progress = NTRIPSourceTableBuffer::Progress;

class NTRIPSourceTableBufferTest : public QObject
{
    Q_OBJECT

private slots:
    void endLine_data();
    void endLine();
    void sameResultWholeByteByByteAndInRandomPieces_data();
    void sameResultWholeByteByByteAndInRandomPieces();
    void limitRefusesThePieceThatReachesIt();
};

void NTRIPSourceTableBufferTest::endLine_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("complete");
    QTest::newRow("CRLF") << QByteArray("STR;A;\r\nENDSOURCETABLE\r\n") << true;
    QTest::newRow("LF") << QByteArray("STR;A;\nENDSOURCETABLE\n") << true;
    QTest::newRow("no line feed at the end") << QByteArray("STR;A;\r\nENDSOURCETABLE") << true;
    QTest::newRow("alone") << QByteArray("ENDSOURCETABLE") << true;
    QTest::newRow("inside a record") << QByteArray("STR;ENDSOURCETABLE;x\r\n") << false;
    QTest::newRow("longer word") << QByteArray("ENDSOURCETABLES\r\n") << false;
    QTest::newRow("indented") << QByteArray(" ENDSOURCETABLE\r\n") << false;
    QTest::newRow("lower case") << QByteArray("endsourcetable\r\n") << false;
    // A carriage return alone does not start a new line, so the word still stands inside the first
    // record.
    QTest::newRow("after a CR only") << QByteArray("STR;A;\rENDSOURCETABLE\r\n") << false;
    // The first hit has an x before it and is rejected; the search must go on to the next line.
    QTest::newRow("second occurrence counts") << QByteArray("xENDSOURCETABLE\nENDSOURCETABLE\n") << true;
    QTest::newRow("empty") << QByteArray() << false;
}

void NTRIPSourceTableBufferTest::endLine()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, complete);
    QCOMPARE(NTRIPSourceTableBuffer::containsEndLine(text), complete);
    NTRIPSourceTableBuffer buffer;
    QCOMPARE(buffer.append(text), complete ? Progress::Complete : Progress::NeedMore);
}

void NTRIPSourceTableBufferTest::sameResultWholeByteByByteAndInRandomPieces_data()
{
    endLine_data();
    QTest::newRow("end line near a long run of its letters") << QByteArray("ENDSOURCEENDSOURCETABLENDSOURCETABLE\nENDSOURCETABLE\r\n") << true;
}

// However the caster's bytes are cut into pieces, looking only at the new bytes decides exactly
// as a search of everything received so far would, piece after piece.
void NTRIPSourceTableBufferTest::sameResultWholeByteByByteAndInRandomPieces()
{
    QFETCH(QByteArray, text);
    // The text starts on a fresh line and is followed by more data, so the end line is also met in
    // mid-stream.
    const QByteArray stream = "STR;BEFORE;\r\n" + text + "\nSTR;AFTER;\r\n";

    // The fixed seed repeats the same cuts in every run.
    QRandomGenerator random(49);
    for (int round = 0; round < 200; ++round) {
        NTRIPSourceTableBuffer buffer;
        qsizetype at = 0;
        Progress progress = Progress::NeedMore;
        while ((at < stream.size()) && (progress == Progress::NeedMore)) {
            // Round 0 sends the whole stream, round 1 single bytes, later rounds 1 to
            // stream.size() bytes; mid() shortens a piece that would run past the end.
            const qsizetype size = (round == 0) ? stream.size() : ((round == 1) ? 1 : 1 + random.bounded(int(stream.size())));
            const QByteArray piece = stream.mid(at, size);
            at += piece.size();
            progress = buffer.append(piece);
            // The expectation comes from the prefix, not from the "complete" column: cut after its
            // E, "ENDSOURCETABLES" looks like a finished end line and completes.
            const bool foundSoFar = NTRIPSourceTableBuffer::containsEndLine(stream.left(at));
            QCOMPARE(progress, foundSoFar ? Progress::Complete : Progress::NeedMore);
        }
        QCOMPARE(buffer.bytes(), stream.left(at));
    }
}

void NTRIPSourceTableBufferTest::limitRefusesThePieceThatReachesIt()
{
    NTRIPSourceTableBuffer buffer(100);
    QCOMPARE(buffer.append(QByteArray(60, 'x')), Progress::NeedMore);
    QCOMPARE(buffer.append(QByteArray(39, 'x')), Progress::NeedMore);
    // 99 + 1 reaches the limit: refused even though it would end the table.
    QCOMPARE(buffer.append(QByteArray("\n")), Progress::TooLarge);
    // The refused piece is not stored, so 60 + 39 bytes remain; take() then leaves the buffer
    // empty.
    QCOMPARE(buffer.size(), 99);
    QCOMPARE(buffer.take().size(), 99);
    QCOMPARE(buffer.size(), 0);
}

QTEST_APPLESS_MAIN(NTRIPSourceTableBufferTest)
#include "tst_NTRIPSourceTableBuffer.moc"
