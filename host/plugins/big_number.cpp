/*
 * Wraps OpenSSL's BIGNUM in a value type, calling libcrypto through function pointers that are
 * looked up on first use. Each BigNumber owns one BIGNUM and frees it in its destructor, and the
 * arithmetic puts its result in a new number. The arithmetic does not look at m_valid, so a caller
 * has to test isValid() after fromHex() and before calculating. Failures inside OpenSSL surface as
 * std::bad_alloc.
 */
#include "host/plugins/big_number.h"

#include <QRandomGenerator>

#include <openssl/bn.h>
#include <openssl/crypto.h>

#include <dlfcn.h>

#include <cctype>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

namespace {

// libcrypto is opened when the first number is made (a sign-in with a password), not mapped at
// every start: it is a large library with thousands of relocations of its own.
#define TALVIO_BIGNUM_FUNCTIONS(X)                                                                                     \
    X(BN_new)                                                                                                          \
    X(BN_clear_free) X(BN_dup) X(BN_copy) X(BN_free) X(BN_hex2bn) X(BN_bin2bn) X(BN_set_word) X(BN_is_zero) X(BN_cmp)  \
        X(BN_bn2hex) X(BN_num_bits) X(BN_bn2bin) X(BN_mod_exp_mont_consttime) X(BN_mod_mul) X(BN_mod_add)              \
            X(BN_mod_sub) X(BN_nnmod) X(BN_mul) X(BN_add) X(BN_CTX_new) X(BN_CTX_free) X(BN_get_rfc3526_prime_3072)    \
                X(CRYPTO_free)

// One pointer for each function in the list. decltype takes the signatures from OpenSSL's headers
// without calling the functions, so nothing here has to be linked against libcrypto. A function
// used below must be in the list.
struct Crypto {
#define TALVIO_DECLARE(name) decltype(&::name) name = nullptr;
    TALVIO_BIGNUM_FUNCTIONS(TALVIO_DECLARE)
#undef TALVIO_DECLARE
};

Crypto loadCrypto()
{
    // RTLD_LOCAL keeps the library's symbols from serving other modules loaded later.
    void* library = dlopen(TALVIO_LIBCRYPTO_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        throw std::runtime_error(std::string("OpenSSL's libcrypto cannot be loaded: ") + dlerror());
    Crypto crypto;
// Stops at the first name that is not found, so a Crypto that is returned has no null pointer in
// it.
#define TALVIO_RESOLVE(name)                                                                                           \
    crypto.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name));                                          \
    if (!crypto.name)                                                                                                  \
        throw std::runtime_error("OpenSSL's libcrypto lacks " #name);
    TALVIO_BIGNUM_FUNCTIONS(TALVIO_RESOLVE)
#undef TALVIO_RESOLVE
    // Stays loaded: numbers made from it may live until the program ends.
    return crypto;
}

// The static is initialised once, even when several threads arrive together. If loadCrypto()
// throws, it stays uninitialised and the next call tries again.
const Crypto& crypto()
{
    static const Crypto functions = loadCrypto();
    return functions;
}

BIGNUM* checked(BIGNUM* value)
{
    if (!value)
        throw std::bad_alloc();
    return value;
}

// OpenSSL returns 1 for success. Anything else becomes std::bad_alloc, whatever the cause was.
void check(int ok)
{
    if (ok != 1)
        throw std::bad_alloc();
}

struct ContextDeleter {
    void operator()(BN_CTX* ctx) const { crypto().BN_CTX_free(ctx); }
};

// Scratch space for one calculation. The callers pass context().get() inside the call itself, so
// the temporary lives until OpenSSL has returned.
std::unique_ptr<BN_CTX, ContextDeleter> context()
{
    BN_CTX* ctx = crypto().BN_CTX_new();
    if (!ctx)
        throw std::bad_alloc();
    return std::unique_ptr<BN_CTX, ContextDeleter>(ctx);
}

} // namespace

BigNumber::BigNumber()
    : m_value(checked(crypto().BN_new()))
{
}

// Overwrites the digits before giving the memory back.
BigNumber::~BigNumber()
{
    crypto().BN_clear_free(m_value);
}

BigNumber::BigNumber(const BigNumber& other)
    : m_value(checked(crypto().BN_dup(other.m_value)))
    , m_valid(other.m_valid)
{
}

// Copies into the BIGNUM already held, so no pointer changes hands. BN_copy returns a pointer
// rather than 1, hence the conversion.
BigNumber& BigNumber::operator=(const BigNumber& other)
{
    if (this != &other) {
        check(crypto().BN_copy(m_value, other.m_value) ? 1 : 0);
        m_valid = other.m_valid;
    }
    return *this;
}

// The source gets a new BIGNUM in exchange, so it can still be assigned to and destroyed.
BigNumber::BigNumber(BigNumber&& other) noexcept
    : m_value(std::exchange(other.m_value, crypto().BN_new()))
    , m_valid(other.m_valid)
{
}

// After the swap the old value lives on in other and is cleared when other is destroyed.
BigNumber& BigNumber::operator=(BigNumber&& other) noexcept
{
    std::swap(m_value, other.m_value);
    std::swap(m_valid, other.m_valid);
    return *this;
}

BigNumber BigNumber::adopt(bignum_st* value)
{
    BigNumber number;
    crypto().BN_free(number.m_value);
    number.m_value = checked(value);
    return number;
}

// The digits are checked first because BN_hex2bn would accept a leading minus and stop quietly at
// the first other character. "1f" gives 31, while "1g" and "-5" are invalid. An invalid number
// holds the value zero, so only isValid() tells the two apart.
BigNumber BigNumber::fromHex(QByteArrayView hex)
{
    BigNumber number;
    const QByteArray text = hex.toByteArray();
    bool wellFormed = !text.isEmpty();
    for (char c : text)
        wellFormed = wellFormed && std::isxdigit(static_cast<unsigned char>(c));
    BIGNUM* parsed = nullptr;
    if (!wellFormed || crypto().BN_hex2bn(&parsed, text.constData()) != static_cast<int>(text.size())) {
        crypto().BN_free(parsed);
        number.m_valid = false;
        return number;
    }
    crypto().BN_free(number.m_value);
    number.m_value = parsed;
    return number;
}

// No bytes give zero. The null argument makes OpenSSL allocate the result, which adopt() then
// takes over.
BigNumber BigNumber::fromBytes(QByteArrayView bigEndian)
{
    return adopt(crypto().BN_bin2bn(
        reinterpret_cast<const unsigned char*>(bigEndian.data()), static_cast<int>(bigEndian.size()), nullptr));
}

BigNumber BigNumber::rfc3526Prime3072()
{
    return adopt(crypto().BN_get_rfc3526_prime_3072(nullptr));
}

BigNumber BigNumber::fromWord(quint64 value)
{
    BigNumber number;
    check(crypto().BN_set_word(number.m_value, value));
    return number;
}

// The first byte may be zero, so the number is below 256^bytes but not necessarily that long.
BigNumber BigNumber::random(int bytes)
{
    QByteArray data(bytes, Qt::Uninitialized);
    for (char& byte : data)
        byte = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return fromBytes(data);
}

bool BigNumber::isZero() const
{
    return crypto().BN_is_zero(m_value);
}

// Compares the values alone, not whether they are valid.
bool BigNumber::operator==(const BigNumber& other) const
{
    return crypto().BN_cmp(m_value, other.m_value) == 0;
}

QByteArray BigNumber::toHex() const
{
    char* text = crypto().BN_bn2hex(m_value);
    if (!text)
        throw std::bad_alloc();
    QByteArray hex = QByteArray(text).toLower();
    // OPENSSL_free is a macro around this function, and a macro cannot be looked up in the
    // library; so the file and line are passed by hand.
    crypto().CRYPTO_free(text, OPENSSL_FILE, OPENSSL_LINE);
    // OpenSSL writes whole bytes; the user pool's numbers go without leading zeros.
    while (hex.size() > 1 && hex.startsWith('0'))
        hex.remove(0, 1);
    return hex;
}

// The bit count is rounded up to whole bytes. 127 gives 7f; 255 fills its byte, so it becomes 00
// ff. Zero has no bits and gives the single byte 00.
QByteArray BigNumber::toPaddedBytes() const
{
    QByteArray bytes((crypto().BN_num_bits(m_value) + 7) / 8, Qt::Uninitialized);
    crypto().BN_bn2bin(m_value, reinterpret_cast<unsigned char*>(bytes.data()));
    if (bytes.isEmpty() || (static_cast<unsigned char>(bytes.front()) & 0x80))
        bytes.prepend('\0');
    return bytes;
}

BigNumber BigNumber::modExp(const BigNumber& exponent, const BigNumber& modulus) const
{
    BigNumber result;
    check(crypto().BN_mod_exp_mont_consttime(
        result.m_value, m_value, exponent.m_value, modulus.m_value, context().get(), nullptr));
    return result;
}

BigNumber BigNumber::modMul(const BigNumber& other, const BigNumber& modulus) const
{
    BigNumber result;
    check(crypto().BN_mod_mul(result.m_value, m_value, other.m_value, modulus.m_value, context().get()));
    return result;
}

BigNumber BigNumber::modAdd(const BigNumber& other, const BigNumber& modulus) const
{
    BigNumber result;
    check(crypto().BN_mod_add(result.m_value, m_value, other.m_value, modulus.m_value, context().get()));
    return result;
}

// The result is never negative: 3 - 5 mod 7 gives 5.
BigNumber BigNumber::modSub(const BigNumber& other, const BigNumber& modulus) const
{
    BigNumber result;
    check(crypto().BN_mod_sub(result.m_value, m_value, other.m_value, modulus.m_value, context().get()));
    return result;
}

BigNumber BigNumber::mod(const BigNumber& modulus) const
{
    BigNumber result;
    check(crypto().BN_nnmod(result.m_value, m_value, modulus.m_value, context().get()));
    return result;
}

BigNumber BigNumber::operator*(const BigNumber& other) const
{
    BigNumber result;
    check(crypto().BN_mul(result.m_value, m_value, other.m_value, context().get()));
    return result;
}

BigNumber BigNumber::operator+(const BigNumber& other) const
{
    BigNumber result;
    check(crypto().BN_add(result.m_value, m_value, other.m_value));
    return result;
}
