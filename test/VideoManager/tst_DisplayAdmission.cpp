#include <QtTest/QtTest>

#include "DisplayAdmission.h"

// Which coded buffers the display lets in front of its decoder: how a buffer begins, and whole
// pictures dropped when the decoder falls behind.
class DisplayAdmissionTest : public QObject
{
    Q_OBJECT

private slots:
    void classifiesPieces_data();
    void classifiesPieces();
    void admitsWholePictures_data();
    void admitsWholePictures();
    void keyWaitEndsForAStreamWithoutKeyFrames();
};

Q_DECLARE_METATYPE(CodedPiece)
Q_DECLARE_METATYPE(CodedFormat)

void DisplayAdmissionTest::classifiesPieces_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<CodedFormat>("format");
    QTest::addColumn<bool>("deltaUnit");
    QTest::addColumn<CodedPiece>("piece");
    const QByteArray delimiter = QByteArray::fromHex("0000000109f0");
    const QByteArray sets = QByteArray::fromHex("0000000167420016") + QByteArray::fromHex("0000000168ce3c80");
    // The three buffers a three-slice key frame becomes when the sender repeats the parameter
    // sets in front of each slice (first_mb_in_slice 0, then further on).
    QTest::newRow("h264 key frame, first slice") << delimiter + sets + QByteArray::fromHex("0000016588840a") << CodedFormat::H264ByteStream
                                                 << false << CodedPiece::KeyPicture;
    QTest::newRow("h264 key frame, later slice behind repeated sets") << sets + QByteArray::fromHex("00000001650322") << CodedFormat::H264ByteStream
                                                                      << false << CodedPiece::Continuation;
    QTest::newRow("h264 delta picture") << delimiter + QByteArray::fromHex("00000001419a2201") << CodedFormat::H264ByteStream << true
                                        << CodedPiece::DeltaPicture;
    QTest::newRow("h264 parameter sets only") << sets << CodedFormat::H264ByteStream << false << CodedPiece::NoPicture;
    // A slice cut short before its header starts no picture.
    QTest::newRow("h264 slice cut short after its NAL header") << QByteArray::fromHex("00000165") << CodedFormat::H264ByteStream << false
                                                               << CodedPiece::Continuation;
    const QByteArray vps = QByteArray::fromHex("0000000140010c01");
    QTest::newRow("h265 IDR, first segment") << vps + QByteArray::fromHex("0000000126018010") << CodedFormat::H265ByteStream << false
                                             << CodedPiece::KeyPicture;
    QTest::newRow("h265 CRA, first segment") << QByteArray::fromHex("000000012a01a0") << CodedFormat::H265ByteStream << false
                                             << CodedPiece::KeyPicture;
    QTest::newRow("h265 trailing picture, later segment") << QByteArray::fromHex("00000001020120") << CodedFormat::H265ByteStream << true
                                                          << CodedPiece::Continuation;
    QTest::newRow("h265 trailing picture") << QByteArray::fromHex("000000010201a0") << CodedFormat::H265ByteStream << true
                                           << CodedPiece::DeltaPicture;
    // Length-prefixed or other streams are not parsed: the buffer's flag decides.
    QTest::newRow("other, key unit") << QByteArray::fromHex("0000000c6588") << CodedFormat::Other << false << CodedPiece::KeyPicture;
    QTest::newRow("other, delta unit") << QByteArray::fromHex("0000000c6588") << CodedFormat::Other << true << CodedPiece::DeltaPicture;
}

void DisplayAdmissionTest::classifiesPieces()
{
    QFETCH(QByteArray, bytes);
    QFETCH(CodedFormat, format);
    QFETCH(bool, deltaUnit);
    QFETCH(CodedPiece, piece);
    QCOMPARE(classifyCodedPiece(reinterpret_cast<const guint8 *>(bytes.constData()), gsize(bytes.size()), format, deltaUnit), piece);
}

void DisplayAdmissionTest::admitsWholePictures_data()
{
    // Each step: the piece (K key picture, D delta picture, C continuation, N no picture) and the
    // buffers waiting in the queue; W is an overrun of the queue. Expected: + let in, - dropped.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("expected");
    QTest::newRow("key frame in three pieces at once, decoder keeping up") << "K0 C1 C2 D2 D1" << "+++++";
    QTest::newRow("busy decoder: the picture goes whole, then deltas until a key") << "K0 D1 D3 C4 D1 D0 K0 C1 C2 D1" << "++----++++";
    QTest::newRow("key frame without room goes with its slices") << "D0 K3 C3 C3 D0 D0 K1 C2 C3" << "+-----+++";
    QTest::newRow("slices beyond the bound cut the picture") << "K0 C15 C16 C0 D0 K0" << "++---+";
    QTest::newRow("slices without their start") << "C0 C0 K0 C1" << "--++";
    QTest::newRow("parameter sets pass while waiting") << "D3 N0 D0 K0" << "-+-+";
    QTest::newRow("queue overrun waits for a key") << "K0 D1 W D0 D0 K0 D1" << "++--++";
}

void DisplayAdmissionTest::admitsWholePictures()
{
    QFETCH(QString, steps);
    QFETCH(QString, expected);
    DisplayAdmission admission;
    QString seen;
    for (const QString &step : steps.split(QLatin1Char(' '))) {
        if (step == QLatin1String("W")) {
            admission.waitForKeyPicture();
            continue;
        }
        const QChar kind = step.at(0);
        const CodedPiece piece = (kind == QLatin1Char('K'))   ? CodedPiece::KeyPicture
                                 : (kind == QLatin1Char('D')) ? CodedPiece::DeltaPicture
                                 : (kind == QLatin1Char('C')) ? CodedPiece::Continuation
                                                              : CodedPiece::NoPicture;
        seen += admission.admit(piece, step.mid(1).toInt()) ? QLatin1Char('+') : QLatin1Char('-');
    }
    QCOMPARE(seen, expected);
}

void DisplayAdmissionTest::keyWaitEndsForAStreamWithoutKeyFrames()
{
    // Intra refresh sends no key pictures: after a drop the deltas come back in the end.
    DisplayAdmission admission;
    QVERIFY(admission.admit(CodedPiece::KeyPicture, 0));
    QVERIFY(!admission.admit(CodedPiece::DeltaPicture, DisplayAdmission::pictureRoom));
    for (int i = 0; i < DisplayAdmission::maxKeyWaitDrops; ++i) {
        QVERIFY(!admission.admit(CodedPiece::DeltaPicture, 0));
    }
    QVERIFY(admission.admit(CodedPiece::DeltaPicture, 0));
    QVERIFY(admission.admit(CodedPiece::Continuation, 1));
    QVERIFY(!admission.waitingForKeyPicture());
}

QTEST_GUILESS_MAIN(DisplayAdmissionTest)
#include "tst_DisplayAdmission.moc"
