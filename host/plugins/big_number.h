#pragma once

#include <QByteArray>
#include <QByteArrayView>

struct bignum_st;

// A non-negative big integer on OpenSSL's BIGNUM, with the few operations SRP needs. Values are
// cleared when freed, since most of them are secrets.
class BigNumber {
public:
    BigNumber();
    ~BigNumber();
    BigNumber(const BigNumber& other);
    BigNumber& operator=(const BigNumber& other);
    BigNumber(BigNumber&& other) noexcept;
    BigNumber& operator=(BigNumber&& other) noexcept;

    // A malformed or empty text gives an invalid number (isValid() false).
    static BigNumber fromHex(QByteArrayView hex);
    static BigNumber fromBytes(QByteArrayView bigEndian);
    static BigNumber fromWord(quint64 value);
    // The 3072-bit prime of RFC 3526's group 15.
    static BigNumber rfc3526Prime3072();
    // From bytes of the system's cryptographic random source.
    static BigNumber random(int bytes);
    // Takes ownership of value.
    static BigNumber adopt(bignum_st* value);

    // False for a value parsed from malformed text.
    bool isValid() const { return m_valid; }
    bool isZero() const;
    bool operator==(const BigNumber& other) const;

    // Lower-case hex without leading zeros ("0" for zero).
    QByteArray toHex() const;
    // Big-endian bytes with a leading zero byte when the top bit is set: the form in which the
    // user pool hashes its numbers.
    QByteArray toPaddedBytes() const;

    // this ^ exponent mod modulus, in constant time; modulus must be odd.
    BigNumber modExp(const BigNumber& exponent, const BigNumber& modulus) const;
    BigNumber modMul(const BigNumber& other, const BigNumber& modulus) const;
    BigNumber modAdd(const BigNumber& other, const BigNumber& modulus) const;
    BigNumber modSub(const BigNumber& other, const BigNumber& modulus) const;
    BigNumber mod(const BigNumber& modulus) const;
    BigNumber operator*(const BigNumber& other) const;
    BigNumber operator+(const BigNumber& other) const;

    const bignum_st* get() const { return m_value; }

private:
    bignum_st* m_value = nullptr;
    bool m_valid = true;
};
