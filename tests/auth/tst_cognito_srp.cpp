/*
 * Checks the two halves of an SRP-6a password sign-in, the client and the fake backend that plays
 * the user pool, against one set of constants and then against each other. With both secrets
 * fixed, each side first produces its public number, then takes the other side's number and has to
 * arrive at the same 16-byte key. The hash steps in between are also tested one at a time, so a
 * mismatch can be traced to a step. Bad input goes to both sides, which refuse it differently: the
 * client throws, the server returns an empty optional.
 */
#include "app/platform/auth_exception.h"
#include "host/plugins/cognito_srp.h"
#include "host/plugins/cognito_srp_group.h"
#include "tools/fake-backend/cognito_srp_server.h"

#include <QTest>
#include <QTimeZone>

// Fixed vectors of the user pool's SRP-6a exchange, computed independently with Python's built-in
// integers, hashlib and hmac from the same secrets a and b.
namespace {

const QString kPoolName = QStringLiteral("TalvioDev");
const QString kUserId = QStringLiteral("3f6c2a9e-7b1d-4c5e-9a8f-0d1e2f3a4b5c");
const QString kPassword = QStringLiteral("Correct horse 9!");
const QString kSalt = QStringLiteral("8badf00ddeadbeef0123456789abcdef");
// Expected numbers are lower-case hex without leading zeros, because the tests compare them as
// text with what toHex returns.
const QByteArray kK = "538282c4354742d7cbbde2359fcf67f9f5b3a6b08791e5011b43b8a5b66d9ee6";
const QByteArray kU = "57cda48627c972559430fe57111fd47f5282de3804790cde49ee15ba3f93dee1";
const QByteArray kX = "e8b0dc75b912d91d986152138be9f273027dc2f83f26ecb4fdf37d1394911e15";
const QByteArray kKey = "2aba2cc25b3cfc424327b00ec139edf2";
const QByteArray kSecretBlock
    = QByteArray::fromBase64("AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyAhIiMkJSYnKCkqKywtLi8w");
// Also the expected text of the "two-digit day" row below. The signature covers this exact string,
// so changing it means recomputing kSignature.
const QString kTimestamp = QStringLiteral("Thu Jan 15 12:00:00 UTC 2026");
const QByteArray kSignature = "0XP6w9dNpjL7gVKKDhpPQP3BwBbSs2MT+vSVrsHaasY=";
const QByteArray kA = "a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c6d7e8f90"
                      "a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c6d7e8f90"
                      "a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c6d7e8f90";
// Serves twice: as the value the client must produce from kA, and as the input the server gets in
// its own test. kBigB is used the same way in the other direction, so neither fixed-vector test
// depends on the other side's code.
const QByteArray kBigA
    = "319de7c59b46d165608c21962459554324e58b8bf38e063bc026b6a0d1bd756bc13d4412b7c5dc0d62e617d2634098ce"
      "b0b8bd9db7baeee8ef1d1d0b297a5e36d5fe014a06dddba54ec10e1907d841566d1faf8772f9e5272e080da3314b0155"
      "87a66229404fdccba681aa355704577be097060f596b97a62306d1011cbd33e61de392c34aab3b7b1aaa59b357e398a2"
      "6c3f41cc98a3233c85cf91fa70c9e32affba00dbe4c762887bd4f5ae3a8356859acc01e3d156ab2a6846f03e65ca7f59"
      "4070f66d9510d6cf4a7f322a89577e8009efe50bd260fea04bdf518c045f2d3718eacb2d78d747cdf2844586b10e64f1"
      "b1b4afca1f05dcd341a1291c94d8c477ac32b4f83d32571965db0800afc7429ebd6e0c01c1eeb19a94fbc1c10760d0c8"
      "d45805edfda26feecc8c9d97cfc1dc84a76c95021ad1569139a9fcba78ea118141551d4ef5c66b8cdfef5043d095ce3f"
      "cd8ca63a933c9434e6b47f5b15d9d9186073a008640b46aab1c74f2a9bf36e0ddc8a1bce28747e14d35401d30877c3da";
const QByteArray kVerifier
    = "41f667401a1b738c4ea6905d0e319a33162b85b5d4de6a6665906d138ce6f338106ca7cc3a7ffcf3b32df44942345957"
      "08d17541057b7b84f4f968297bbcc73ee7f4ac42995576fa272df334d137f2e9a38c54a046a6f984d5eeaa92814ffe6d"
      "14accf76abbe20b383f8ffae58bb93e0ec0835463166e93ce735d5f21132592d9020835d401b1630f702b6f93163ed0b"
      "de52a789cf36cba5fd260f3c3ad9128daf8340afd129485fd5d368f7ede9fd02bc431563fabafb4bced64a25a945d058"
      "faba3228a00d2efd6615b24c1d72373b5949001ce1ae0ad85d8f2983c2b6c7fc9529a1abd98193a26e9441d2b3ad8ea8"
      "b7f222afcf81b115f50cbaf86d5e3fb38d40c295ee5988d5193cd6ba0bfe1a64a26178107448592575f4906447ed226a"
      "d4055e08ad2be00c888049f5a3b996c2fb3e4eb753d332a844d38b360882e5243ce5c90ccaa837bc96abeb63ba26566e"
      "c09ec5e4ca1dda5861eb21fc70cb48165e8f1eeeb3248a33fe1dc2047611d547c17574021131ddc8b33f05fb367a65e9";
const QByteArray kBigB
    = "ce54a32bf5c1764293bb787309c82f4da3e021632df4f71d412981aa610b5cf9bae8e74b79c1c6c48aead2b4eba9e56c"
      "0a364e1011e23551ab4cf497a7a97d4e3bc9ce5a6c4ee7e16a131179fb7c3dde55aff33e62e2767d5a0ed7150a16a85f"
      "76088315cf411798c0ca6d3d12542db55e19ae93f7bde2cbf3d58a030d78eaccd7f0e4ae0c0aaa290012ff8ed0f90889"
      "f9c5ecab2ee5b83df778b8575480a0352e3a12280636e7df3e77dc2c465824c8e3c01818e8b06fd63d6cc1abd136f48d"
      "2551a35aaa8ce64b6518afb45424c6826fec835f042d9df0faf04b435b464b4a743ad62c3e70a96a77814b02b40b48e0"
      "304528880cefdb83372e4ff921f123448fe49d5d0fa711056aeab32bc7ac3c79fea8abf5673790d6c7dada59a01af40f"
      "55bd2e4fa61bc98f5ef32c1a135f04d87c8cca0b542e8c51086e7fbcc56e87b903ef8d0bf1e7680775b10ad7ba5bd8ca"
      "65ef88fc69fcd1bd0f9a5f601f6ae95d81e9ff2d17faead2c33c1d74d50266b1e78508c31d3c485c9d7edbfaaba3a66b";
// The number both sides reach before hashing. Neither side is asked for it directly; it is only
// fed to authenticationKey, to test that last step alone.
const QByteArray kSharedSecret
    = "f4dc9c12e9c33b9e78b596f6c68ce35f4ae6621ffcbfbab260e8c07b48b5b6873ab733639f3b18ddbd2e6b45d8db6fc7"
      "607385102bee3d33d2371c3b72700193b6c7270ca34a27a1a8cff773bef3efa03955f7e4d7788155ff8e54f61dfc25ac"
      "da4a9c492332b5af13717a7e5876c0d28eb996623b0493e3c2b63dcc88e99ca9f55cb496132ebfc30f3498810b77baa9"
      "bf726f1471ab38ea5da0cd48cc560eefc2261a869da16c6359814263dd74fd44bdfbfd6811f9cb483856eb99cd9b72fe"
      "39ee0e2ea84d763b84a50b48507b1f46e72200d4ee5afd0eb3d7456d45927f5ce9f632fa2ecb2ce8411a537d0daed21f"
      "bbc9f7570ee2b6494b6ed27bf08d713524021071701901f966ba761683e6257c72a03637b3a7fe6ca1386dcc41159669"
      "65f3dad3256ed43615c0eb9551a27d921166a4bb971ce26b5590463b6cb469f4c0c398153e2054ae66e89a627071dd2d"
      "4ea21929df8c41d412cbf0852695b6863b55b5e546370375e20933e61f4ff90e6d7c3d8bf21bded1e632691dd55bad9e";
const QByteArray kb = "f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f00"
                      "f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f00"
                      "f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f0";

// Parses a constant and stops a debug build at once on a mistyped one, instead of letting an
// invalid number surface later as a puzzling mismatch.
BigNumber hex(const QByteArray& text)
{
    const BigNumber number = BigNumber::fromHex(text);
    Q_ASSERT(number.isValid());
    return number;
}

} // namespace

// Qt Test runs each private slot as a test. A slot with the suffix _data runs before its namesake
// and fills the table, and the test then runs once per row; QFETCH must use the column's exact
// name and type.
class TestCognitoSrp : public QObject {
    Q_OBJECT
private slots:
    void groupIsTheUserPools()
    {
        // One hex digit holds 4 bits, so 3072 bits need 768 digits. Length and prefix are checked
        // together because well-known primes of other sizes start with the same digits.
        QCOMPARE(CognitoSrpGroup::N().toHex().size(), 3072 / 4);
        QVERIFY(CognitoSrpGroup::N().toHex().startsWith("ffffffffffffffffc90fdaa22168c234"));
        QCOMPARE(CognitoSrpGroup::g().toHex(), QByteArray("2"));
        QCOMPARE(CognitoSrpGroup::k().toHex(), kK);
    }

    void numbersAreHashedWithASignByte()
    {
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, padded);
        // The bytes are big-endian with the top bit kept clear, as in a signed encoding of a
        // positive number. Both sides must hash the same bytes, so a missing or extra zero byte
        // would change every result derived from them.
        QCOMPARE(hex(value).toPaddedBytes().toHex(), padded);
    }
    void numbersAreHashedWithASignByte_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QByteArray>("padded");
        QTest::newRow("zero") << QByteArray("0") << QByteArray("00");
        QTest::newRow("top bit clear") << QByteArray("7f") << QByteArray("7f");
        // 0x80 has its top bit set and gains a 00 byte, while 0x7f above stays a single byte.
        QTest::newRow("top bit set") << QByteArray("80") << QByteArray("0080");
        // abc fills up to the whole bytes 0a bc; the top bit of 0a is clear, so no further byte is
        // added.
        QTest::newRow("odd length") << QByteArray("abc") << QByteArray("0abc");
        QTest::newRow("leading zeros dropped") << QByteArray("000fff") << QByteArray("0fff");
    }

    void clientMatchesTheFixedVectors()
    {
        const CognitoSrp srp(hex(kA));
        QCOMPARE(srp.srpA().toLatin1(), kBigA);
        // The salt and the server's number are passed as hex text, the form in which the client
        // takes them, so its own parsing is tested too.
        const QByteArray key
            = srp.passwordAuthenticationKey(kPoolName, kUserId, kPassword, QString::fromLatin1(kBigB), kSalt);
        QCOMPARE(key.toHex(), kKey);
        QCOMPARE(CognitoSrpGroup::claimSignature(key, kPoolName, kUserId, kSecretBlock, kTimestamp), kSignature);
    }

    void derivationsMatchTheFixedVectors()
    {
        // Each step gets its inputs from the constants, not from the step before, so one broken
        // derivation does not make the others fail.
        QCOMPARE(CognitoSrpGroup::scramblingParameter(hex(kBigA), hex(kBigB)).toHex(), kU);
        QCOMPARE(CognitoSrpGroup::privateKey(kPoolName, kUserId, kPassword, hex(kSalt.toLatin1())).toHex(), kX);
        QCOMPARE(CognitoSrpGroup::authenticationKey(hex(kSharedSecret), hex(kU)).toHex(), kKey);
    }

    void serverMatchesTheFixedVectors()
    {
        const BigNumber verifier = CognitoSrpServer::verifier(kPoolName, kUserId, kPassword, hex(kSalt.toLatin1()));
        QCOMPARE(verifier.toHex(), kVerifier);
        const CognitoSrpServer server(verifier, hex(kb));
        QCOMPARE(server.srpB().toLatin1(), kBigB);
        // A refusal becomes an empty array here, so it shows up as a failed comparison instead of
        // a read from an empty optional.
        QCOMPARE(server.authenticationKey(QString::fromLatin1(kBigA)).value_or(QByteArray()).toHex(), kKey);
    }

    void timestampHasNoLeadingZeroInTheDay()
    {
        QFETCH(QDateTime, time);
        QFETCH(QString, expected);
        QCOMPARE(CognitoSrpGroup::timestamp(time), expected);
    }
    void timestampHasNoLeadingZeroInTheDay_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("expected");
        QTest::newRow("two-digit day") << QDateTime(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC) << kTimestamp;
        // Only the day loses its leading zero: 5 is written as 5, but 9:03:07 stays 09:03:07.
        QTest::newRow("one-digit day") << QDateTime(QDate(2026, 1, 5), QTime(9, 3, 7), Qt::UTC)
                                       << QStringLiteral("Mon Jan 5 09:03:07 UTC 2026");
        // 01:30 on 1 July at two hours ahead of UTC is 23:30 on 30 June, so weekday, day and month
        // must all be taken after the conversion.
        QTest::newRow("local time is written in UTC") << QDateTime(QDate(2026, 7, 1), QTime(1, 30), QTimeZone(3600 * 2))
                                                      << QStringLiteral("Tue Jun 30 23:30:00 UTC 2026");
    }

    void degenerateValuesFromThePoolAreRefused()
    {
        QFETCH(QString, srpB);
        QFETCH(QString, salt);
        const CognitoSrp srp(hex(kA));
        try {
            srp.passwordAuthenticationKey(kPoolName, kUserId, kPassword, srpB, salt);
            // Reached only if the call returns normally; without this line, a client that accepted
            // the value would pass.
            QFAIL("expected a refusal");
        } catch (const AuthException& e) {
            QCOMPARE(e.kind(), QStringLiteral("NotAuthorizedException"));
        }
    }
    void degenerateValuesFromThePoolAreRefused_data()
    {
        QTest::addColumn<QString>("srpB");
        QTest::addColumn<QString>("salt");
        QTest::newRow("B is zero") << "0" << kSalt;
        // N is valid hex and not zero itself, but it is zero modulo N, so a plain comparison with
        // zero would let it through.
        QTest::newRow("B is N") << QString::fromLatin1(CognitoSrpGroup::N().toHex()) << kSalt;
        // Starts with valid digits, so a parser that stopped at the first bad character would
        // wrongly accept 12.
        QTest::newRow("B is not hex") << "12xz" << kSalt;
        QTest::newRow("B is empty") << "" << kSalt;
        // B is a good value here, so the refusal can only come from the salt, whose digits are
        // valid but carry a sign.
        QTest::newRow("salt is not hex") << QString::fromLatin1(kBigB) << "-12";
    }

    void serverRefusesADegenerateA()
    {
        const CognitoSrpServer server(hex(kVerifier), hex(kb));
        QVERIFY(!server.authenticationKey(QStringLiteral("0")));
        // With A equal to zero modulo N, the server's shared secret would be zero whatever the
        // password, so the key would prove nothing.
        QVERIFY(!server.authenticationKey(QString::fromLatin1(CognitoSrpGroup::N().toHex())));
        QVERIFY(!server.authenticationKey(QStringLiteral("not hex")));
    }

    void freshSecretsAgreeOnlyWithTheRightPassword()
    {
        const BigNumber salt = BigNumber::random(16);
        // No secret is passed to either side here, so there is no constant to compare with and the
        // two keys are checked against each other.
        const CognitoSrpServer server(CognitoSrpServer::verifier(kPoolName, kUserId, kPassword, salt));
        const QString saltHex = QString::fromLatin1(salt.toHex());
        const CognitoSrp client;
        const auto serverKey = server.authenticationKey(client.srpA());
        // Must come before the dereferences below: QVERIFY leaves the test when the optional is
        // empty.
        QVERIFY(serverKey);
        QCOMPARE(client.passwordAuthenticationKey(kPoolName, kUserId, kPassword, server.srpB(), saltHex), *serverKey);
        // Same client, salt and server number as above, so only the password differs. A wrong
        // password does not throw; it yields a different key.
        QVERIFY(client.passwordAuthenticationKey(kPoolName, kUserId, QStringLiteral("wrong"), server.srpB(), saltHex)
            != *serverKey);
    }
};

#include "tests/support/test_registration.h"
// Q_OBJECT is used in a .cpp file, so the moc output has to be included below, after the class it
// describes.
TALVIO_TEST_GUILESS_MAIN(TestCognitoSrp)
#include "tst_cognito_srp.moc"
