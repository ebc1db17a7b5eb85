// Numbers, bits, conversions, type tests and timers. Every conversion is the
// Variant's own; these handlers only choose which one and the result type.

#include <bit>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <random>
#include <vector>

#include "interp/builtin_table.h"
#include "interp/interpreter.h"
#include "platform/builtin_services.h"
#include "platform/platform.h"
#include "value/payloads.h"
#include "value/variant.h"

namespace korvex {

namespace {

// True when the caller passed an argument at this 0-based index; optional parameters are read only
// after this check.
bool HasArgument(const ArgumentList& args, size_t index) { return args.size() > index; }

// Hex and BitRotate treat the Default keyword as if the optional argument had been left out.
bool IsDefaultKeyword(const Variant& value) { return value.KeywordId() == KeywordRecord::kDefaultId; }

// ---- arithmetic -------------------------------------------------------------

double Absolute(double x) { return std::fabs(x); }
double Sine(double x) { return std::sin(x); }
double Cosine(double x) { return std::cos(x); }
double Tangent(double x) { return std::tan(x); }
double ArcSine(double x) { return std::asin(x); }
double ArcCosine(double x) { return std::acos(x); }
double ArcTangent(double x) { return std::atan(x); }
double Exponential(double x) { return std::exp(x); }
double NaturalLog(double x) { return std::log(x); }
double SquareRoot(double x) { return std::sqrt(x); }

// One handler per wrapped function: the argument is converted to a double and the result is always
// set as a Double, so ABS of Int32 -3 gives the Double 3.
template <double (*Function)(double)>
int MathFunction(Interpreter&, ArgumentList& args, Variant& result) {
    result.SetDouble(Function(args[0].ToDouble()));
    return 0;
}

// The integer path needs both operands to be Int32 or Int64 and a non-zero divisor; the result is
// Int32 only when both are Int32. Any other mix, including a zero integer divisor, falls back to
// fmod on doubles. The sign follows the dividend, as with C++ %: -7 mod 3 gives -1.
int Mod(Interpreter&, ArgumentList& args, Variant& result) {
    const Variant& a = args[0];
    const Variant& b = args[1];
    auto isInteger = [](const Variant& v) { return v.Type() == VariantType::Int32 || v.Type() == VariantType::Int64; };
    if (isInteger(a) && isInteger(b) && b.ToInt64() != 0) {
        int64_t divisor = b.ToInt64();
        // The minimum divided by -1 traps in hardware; every remainder by -1 is 0.
        int64_t remainder = divisor == -1 ? 0 : a.ToInt64() % divisor;
        if (a.Type() == VariantType::Int32 && b.Type() == VariantType::Int32)
            result.SetInt32(static_cast<int32_t>(remainder));
        else
            result.SetInt64(remainder);
        return 0;
    }
    result.SetDouble(std::fmod(a.ToDouble(), b.ToDouble()));  // NaN for a zero divisor
    return 0;
}

// A whole-number double as Int32 when it fits, else Int64, through ToInt64
// (so a value a hair below an integer counts as that integer).
void SetWholeNumber(Variant& result, double value) {
    // Wrapping the double in a Variant sends it through the Variant's own ToInt64 rule, and
    // narrowing 0 lets FromInt64 choose the width.
    Variant whole;
    whole.SetDouble(value);
    result.FromInt64(whole.ToInt64(), 0);
}

// Half away from zero at the scale p (10^digits).
double RoundScaled(double x, double p) {
    if (p == 0.0) return 0.0;  // rounding to a power of ten beyond any double
    double scaled = x * p;
    // Finer than a double resolves (or NaN/infinity): nothing to round.
    if (!std::isfinite(scaled)) return x;
    // Worked cases: x=1.25, p=10 gives scaled 12.5, floor(13.0)=13, then 1.3; x=-1.25 gives
    // ceil(-13.0)=-13, then -1.3.
    return (x >= 0 ? std::floor(scaled + 0.5) : std::ceil(scaled - 0.5)) / p;
}

int Round(Interpreter&, ArgumentList& args, Variant& result) {
    double x = args[0].ToDouble();
    // Without a digit count the result is a whole number typed Int32 or Int64; with one it stays a
    // Double.
    if (!HasArgument(args, 1)) {
        SetWholeNumber(result, RoundScaled(x, 1.0));
        return 0;
    }
    int32_t digits = args[1].ToInt32();
    // A negative count rounds to tens, hundreds and so on: digits=-2 gives a scale of 1/100, so
    // 1234 becomes 12.34, rounds to 12, and then 1200. A huge positive count makes power infinite,
    // and RoundScaled then returns x unchanged. A huge negative count makes the scale 0, and the
    // result is 0.
    double power = std::pow(10.0, std::abs(static_cast<double>(digits)));
    result.SetDouble(RoundScaled(x, digits >= 0 ? power : 1.0 / power));
    return 0;
}

int Floor(Interpreter&, ArgumentList& args, Variant& result) {
    // Floor and Ceiling return integer types, so Floor(-2.5) gives Int32 -3 rather than a Double.
    SetWholeNumber(result, std::floor(args[0].ToDouble()));
    return 0;
}

int Ceiling(Interpreter&, ArgumentList& args, Variant& result) {
    SetWholeNumber(result, std::ceil(args[0].ToDouble()));
    return 0;
}

// ---- conversions ------------------------------------------------------------

// FromInt64's narrowing for an explicit flag: 1 Int32, 2 Int64, else automatic.
int NarrowingOf(int32_t flag) { return flag == 1 || flag == 2 ? flag : 0; }

// Int's narrowing when no flag is given: hexadecimal text, pointers and
// binaries keep the width they were written in.
int DefaultNarrowing(const Variant& x) {
    // Hex text "0x" plus up to 8 digits is at most 10 units, so "0xFFFFFFFF" asks for Int32 (1)
    // and "0x100000000" for Int64 (2). A Binary of 4 bytes or fewer asks for Int32. Decimal text
    // and other types get automatic narrowing (0).
    switch (x.Type()) {
        case VariantType::String: {
            std::u16string_view text = x.ToText().view();
            bool hex = text.size() >= 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X');
            return hex ? (text.size() <= 10 ? 1 : 2) : 0;
        }
        case VariantType::Ptr: return 2;
        case VariantType::Binary: return x.BinaryBytes().size() <= 4 ? 1 : 2;
        default: return 0;
    }
}

// The value always comes from ToInt64, whatever the input type; only the width choice depends on
// the type.
void SetInteger(Variant& result, const Variant& x) { result.FromInt64(x.ToInt64(), DefaultNarrowing(x)); }

// Number without a flag: numbers stay as they are; text with a point or a
// lower-case e reads as a Double, anything else as Int does.
void SetNumber(Variant& result, const Variant& x) {
    switch (x.Type()) {
        case VariantType::Int32:
        case VariantType::Int64:
        case VariantType::Double: result = x; return;
        default: break;
    }
    std::u16string_view text = x.ToText().view();
    // "1e5" reads as a Double, but "1E5" has neither a point nor a lower-case e and takes the
    // integer path.
    if (text.find(u'.') != std::u16string_view::npos || text.find(u'e') != std::u16string_view::npos)
        result.SetDouble(x.ToDouble());
    else
        SetInteger(result, x);
}

// An explicit flag of 1 or 2 forces the width. Any other flag value means automatic narrowing, not
// the type-based default used when no flag is given.
int Int(Interpreter&, ArgumentList& args, Variant& result) {
    if (HasArgument(args, 1))
        result.FromInt64(args[0].ToInt64(), NarrowingOf(args[1].ToInt32()));
    else
        SetInteger(result, args[0]);
    return 0;
}

int Number(Interpreter&, ArgumentList& args, Variant& result) {
    // Flags 1 and 2 force Int32 or Int64 and flag 3 forces a Double. A missing flag, 0 or any
    // other value goes through SetNumber's type and text rules.
    int32_t flag = HasArgument(args, 1) ? args[1].ToInt32() : 0;
    if (flag == 1 || flag == 2)
        result.FromInt64(args[0].ToInt64(), flag);
    else if (flag == 3)
        result.SetDouble(args[0].ToDouble());
    else
        SetNumber(result, args[0]);
    return 0;
}

// Upper-case digits only, indexed by a 4-bit nibble.
constexpr char16_t kHexDigits[] = u"0123456789ABCDEF";

int Hex(Interpreter&, ArgumentList& args, Variant& result) {
    const Variant& x = args[0];
    // A Binary's text form already is its hex, so only the two-unit prefix is cut.
    if (x.Type() == VariantType::Binary) {
        std::u16string_view text = x.ToText().view();  // "0x..." or empty
        result.SetText(text.substr(text.empty() ? 0 : 2));
        return 0;
    }
    uint64_t value;
    int64_t length;
    if (x.Type() == VariantType::Ptr) {
        value = x.ToPointer();
        length = 16;
    } else {
        Variant number;
        SetNumber(number, x);
        // A value SetNumber reads as a Double is shown as its IEEE-754 bit pattern in 16 digits:
        // 1.5 gives 3FF8000000000000.
        if (number.Type() == VariantType::Double) {
            value = std::bit_cast<uint64_t>(number.ToDouble());
            length = 16;
        } else {
            int64_t v = x.ToInt64();
            value = static_cast<uint64_t>(v);
            // Values from the Int32 minimum up to the UInt32 maximum, other than Int64s, get 8
            // digits. A negative one prints its low 32 bits, so -1 gives FFFFFFFF, because only
            // the low eight nibbles are emitted.
            bool narrow = x.Type() != VariantType::Int64 && v >= std::numeric_limits<int32_t>::min() &&
                          v <= std::numeric_limits<uint32_t>::max();
            length = narrow ? 8 : 16;
        }
    }
    // A given length replaces the natural one, capped at 16. A shorter length keeps only the low
    // nibbles, so Hex(255, 1) gives F. A length of 0 or less leaves the loop with nothing to emit
    // and returns empty text.
    if (HasArgument(args, 1) && !IsDefaultKeyword(args[1])) length = std::min<int64_t>(args[1].ToInt32(), 16);
    Text text;
    // Digits are emitted from the highest requested nibble down, so the text reads most
    // significant first.
    for (int64_t digit = length - 1; digit >= 0; --digit) text.Append(kHexDigits[(value >> (4 * digit)) & 0xF]);
    result.SetText(std::move(text));
    return 0;
}

// Accepts either case and returns -1 for any unit that is not a hex digit.
int HexDigitValue(char16_t unit) {
    if (unit >= u'0' && unit <= u'9') return unit - u'0';
    if (unit >= u'A' && unit <= u'F') return unit - u'A' + 10;
    if (unit >= u'a' && unit <= u'f') return unit - u'a' + 10;
    return -1;
}

// Reads unprefixed hex text. Empty text, text over 16 units or a bad digit sets error 1 but still
// returns a value: the digits read before a bad one, or the first 16 of a long text.
int Dec(Interpreter& interp, ArgumentList& args, Variant& result) {
    std::u16string_view text = args[0].ToText().view();
    uint64_t value = 0;
    bool valid = !text.empty() && text.size() <= 16;
    for (size_t i = 0; i < text.size() && i < 16; ++i) {
        int digit = HexDigitValue(text[i]);
        if (digit < 0) {
            valid = false;
            break;
        }
        value = value << 4 | static_cast<uint64_t>(digit);
    }
    if (!valid) interp.SetErrorValue(1);
    if (!HasArgument(args, 1)) {
        // Without a flag, 8 or fewer digits ask for Int32 and longer text asks for Int64. Flag 3
        // reinterprets the 64 bits as a double, so "3FF8000000000000" gives 1.5.
        result.FromInt64(static_cast<int64_t>(value), text.size() < 9 ? 1 : 2);
    } else if (args[1].ToInt32() == 3) {
        result.SetDouble(std::bit_cast<double>(value));
    } else {
        result.FromInt64(static_cast<int64_t>(value), NarrowingOf(args[1].ToInt32()));
    }
    return 0;
}

int Ptr(Interpreter&, ArgumentList& args, Variant& result) {
    result.SetPtr(args[0].ToPointer());
    return 0;
}

int Hwnd(Interpreter& interp, ArgumentList& args, Variant& result) {
    uint64_t handle = args[0].ToPointer();
    // Only a value the platform recognises as a window handle comes back as a pointer; anything
    // else gives a null pointer and error 1.
    if (platform::IsWindowHandle(handle)) {
        result.SetPtr(handle);
    } else {
        result.SetPtr(0);
        interp.SetErrorValue(1);
    }
    return 0;
}

int String(Interpreter&, ArgumentList& args, Variant& result) {
    result.SetText(args[0].ToText());
    return 0;
}

int Binary(Interpreter&, ArgumentList& args, Variant& result) {
    result = args[0];
    // The conversion is done in place on the result after the argument is assigned to it.
    result.MakeBinary();
    return 0;
}

// The bytes of ToBinary(value), without a copy when it already is a Binary.
std::span<const uint8_t> BytesOf(const Variant& value, std::vector<uint8_t>& storage) {
    // The span points either into the argument's own bytes or into `storage`, so it stays valid
    // only while both live; each caller keeps `storage` as a local next to the span.
    if (value.Type() == VariantType::Binary) return value.BinaryBytes();
    storage = value.ToBinary();
    return storage;
}

int BinaryLen(Interpreter&, ArgumentList& args, Variant& result) {
    std::vector<uint8_t> storage;
    result.SetInt32(static_cast<int32_t>(BytesOf(args[0], storage).size()));
    return 0;
}

int BinaryMid(Interpreter&, ArgumentList& args, Variant& result) {
    std::vector<uint8_t> storage;
    std::span<const uint8_t> bytes = BytesOf(args[0], storage);
    int64_t size = static_cast<int64_t>(bytes.size());
    // Start is 1-based. A start of 0 or below, or one past size, becomes size, which gives an
    // empty result. For 5 bytes, BinaryMid(b, 2, 3) gives start 1 and count min(3, 4) = 3, that is
    // bytes 2 to 4. A negative or oversized count keeps the rest.
    int64_t start = static_cast<int64_t>(args[1].ToInt32()) - 1;
    if (start < 0 || start > size) start = size;
    int64_t count = size - start;
    if (HasArgument(args, 2)) {
        int64_t wanted = args[2].ToInt32();
        if (wanted >= 0 && wanted < count) count = wanted;
    }
    result.SetBinary(bytes.subspan(static_cast<size_t>(start), static_cast<size_t>(count)));
    return 0;
}

// ---- random numbers ---------------------------------------------------------

// The run's MT19937 generator, a table of the run. Without SRandom it seeds
// itself from the calendar time at the first draw.
class RandomGenerator : public ProcessTable {
public:
    // Setting seeded_ here means Next never reseeds from the clock after an explicit SRandom.
    void Seed(uint32_t seed) {
        engine_.seed(seed);
        seeded_ = true;
    }
    // In [0, 1).
    double Real() { return Next() * 0x1p-32; }
    // 0 ... 2^31 - 1.
    uint32_t Integer() { return Next() >> 1; }
    // 0 ... 2^62 - 1, for ranges one draw cannot cover.
    uint64_t WideInteger() {
        // Two 31-bit draws combined: the first fills bits 31 to 61, the second bits 0 to 30.
        uint64_t high = Integer();
        return high << 31 | Integer();
    }

private:
    uint32_t Next() {
        // Lazy seeding happens at the first draw of any kind, so an SRandom call before any draw
        // fixes the whole sequence.
        if (!seeded_) Seed(static_cast<uint32_t>(std::time(nullptr)));
        return static_cast<uint32_t>(engine_());
    }

    std::mt19937 engine_;
    bool seeded_ = false;
};

// Fetched from the interpreter's tables on every call, so RANDOM and SRANDOM share one generator
// whose state persists between calls.
RandomGenerator& ProcessRandom(Interpreter& interp) { return interp.Tables().Get<RandomGenerator>(); }

// No arguments gives a Double in [0, 1); one gives a Double in [0, max); two or three give an
// integer or Double range. Every failure sets error 1 and returns Int32 0.
int Random(Interpreter& interp, ArgumentList& args, Variant& result) {
    RandomGenerator& random = ProcessRandom(interp);
    auto fail = [&] {
        interp.SetErrorValue(1);
        result.SetInt32(0);
        return 0;
    };
    if (args.empty()) {
        result.SetDouble(random.Real());
        return 0;
    }
    if (args.size() == 1) {
        double max = args[0].ToDouble();
        // Written as a negated comparison so that a NaN max is rejected along with zero and
        // negatives.
        if (!(max > 0)) return fail();
        result.SetDouble(random.Real() * max);
        return 0;
    }
    if (args[0].AsArray() || args[1].AsArray()) return fail();
    if (HasArgument(args, 2) && args[2].ToInt32() == 1) {
        int64_t low = args[0].ToInt32();
        // Both bounds are read as Int32, so span is at most 2^32 - 1 and fits in int64 without
        // overflow.
        int64_t span = static_cast<int64_t>(args[1].ToInt32()) - low;
        if (span <= 0) return fail();
        // Small ranges include the upper bound, larger ones do not; a range
        // wider than one 31-bit draw takes two, so all of it is reachable.
        int64_t offset;
        // Example: low 1 and high 6 give span 5, and the offset is drawn in 0 to 5, so both 1 and
        // 6 are reachable.
        if (span < 0x7FFFFFF)
            offset = random.Integer() % (span + 1);
        else if (span <= 0x7FFFFFFF)
            offset = random.Integer() % span;
        else
            offset = static_cast<int64_t>(random.WideInteger() % static_cast<uint64_t>(span));
        // In the WideInteger branch the offset is below span, so low + offset stays between the
        // two bounds and within Int32.
        result.SetInt32(static_cast<int32_t>(low + offset));
        return 0;
    }
    double min = args[0].ToDouble();
    double max = args[1].ToDouble();
    // Also rejects equal bounds and NaN on either side.
    if (!(max > min)) return fail();
    double r = random.Real();
    // max - min overflows for ranges wider than the largest double; the
    // weighted form stays inside [min, max].
    result.SetDouble(std::isfinite(max - min) ? r * (max - min) + min : r * max + (1 - r) * min);
    return 0;
}

int SRandom(Interpreter& interp, ArgumentList& args, Variant&) {
    // The Int32 argument's bits are used as the unsigned seed, so a negative seed is taken modulo
    // 2^32.
    ProcessRandom(interp).Seed(static_cast<uint32_t>(args[0].ToInt32()));
    return 0;
}

// ---- bit operations ---------------------------------------------------------

int32_t BitAndOf(int32_t a, int32_t b) { return a & b; }
int32_t BitOrOf(int32_t a, int32_t b) { return a | b; }
int32_t BitXorOf(int32_t a, int32_t b) { return a ^ b; }

template <int32_t (*Operation)(int32_t, int32_t)>
int BitFold(Interpreter&, ArgumentList& args, Variant& result) {
    // Folds left over every argument, each converted to Int32; the table allows 2 to 255 of them.
    int32_t value = args[0].ToInt32();
    for (size_t i = 1; i < args.size(); ++i) value = Operation(value, args[i].ToInt32());
    result.SetInt32(value);
    return 0;
}

int BitNot(Interpreter&, ArgumentList& args, Variant& result) {
    result.SetInt32(~args[0].ToInt32());
    return 0;
}

int BitShift(Interpreter&, ArgumentList& args, Variant& result) {
    int32_t value = args[0].ToInt32();
    int64_t count = args[1].ToInt32();
    // Positive counts shift right and negative ones left, both modulo 32: a count of 33 shifts
    // right by 1, and -32 leaves the value unchanged. Left shifts go through uint32 so bits
    // shifted out of the top are dropped.
    int shift = static_cast<int>(std::abs(count) % 32);
    if (count > 0)
        value >>= shift;  // arithmetic: the sign is kept
    else if (count < 0)
        value = static_cast<int32_t>(static_cast<uint32_t>(value) << shift);
    result.SetInt32(value);
    return 0;
}

// Rotates only the low 8, 16 or 32 bits (16 by default) and leaves the bits above them untouched.
// The size letter is checked by its first unit only; any letter other than B, W or D sets error 1
// and returns 0.
int BitRotate(Interpreter& interp, ArgumentList& args, Variant& result) {
    uint32_t value = static_cast<uint32_t>(args[0].ToInt32());
    int64_t count = HasArgument(args, 1) ? args[1].ToInt32() : 1;
    int size = 16;
    if (HasArgument(args, 2) && !IsDefaultKeyword(args[2])) {
        std::u16string_view letter = args[2].ToText().view();
        switch (letter.empty() ? u'\0' : letter[0]) {
            case u'B': case u'b': size = 8; break;
            case u'W': case u'w': size = 16; break;
            case u'D': case u'd': size = 32; break;
            default:
                interp.SetErrorValue(1);
                result.SetInt32(0);
                return 0;
        }
    }
    // For count -1 and size 16: (-1 % 16 + 16) % 16 = 15, so rotating left by 15 equals rotating
    // right by 1.
    int left = static_cast<int>(((count % size) + size) % size);  // a negative count rotates right
    uint32_t mask = size == 32 ? 0xFFFFFFFFu : (1u << size) - 1;
    uint32_t low = value & mask;
    // left == 0 is taken apart because a shift by size - left = 32 is undefined for a 32-bit
    // operand.
    uint32_t rotated = left == 0 ? low : ((low << left) | (low >> (size - left))) & mask;
    // Value 0x1234 with size 8 and count 4: the low byte 0x34 becomes 0x43, giving 0x1243.
    result.SetInt32(static_cast<int32_t>((value & ~mask) | rotated));
    return 0;
}

// ---- type tests -------------------------------------------------------------

bool IsWholeDouble(const Variant& x) {
    double d = x.ToDouble();
    // floor(infinity) equals infinity, so infinities count as whole; only NaN is excluded.
    return !std::isnan(d) && std::floor(d) == d;
}

template <int (*Test)(const Variant&)>
int TypeTest(Interpreter&, ArgumentList& args, Variant& result) {
    result.SetInt32(Test(args[0]));
    return 0;
}

template <VariantType type>
int HasType(const Variant& x) {
    return x.Type() == type;
}

// A Double holding 3.0 is not a float here, but it does count for IsInt.
int IsFloatTest(const Variant& x) { return x.Type() == VariantType::Double && !IsWholeDouble(x); }

int IsIntTest(const Variant& x) {
    return x.Type() == VariantType::Int32 || x.Type() == VariantType::Int64 ||
           (x.Type() == VariantType::Double && IsWholeDouble(x));
}

int IsNumberTest(const Variant& x) {
    return x.Type() == VariantType::Int32 || x.Type() == VariantType::Int64 || x.Type() == VariantType::Double;
}

// An object whose PointerWord is 0 tests as not an object.
int IsObjTest(const Variant& x) { return x.AsObject() != nullptr && x.AsObject()->PointerWord() != 0; }

int IsHwndTest(const Variant& x) { return x.Type() == VariantType::Ptr && platform::IsWindowHandle(x.ToPointer()); }

// Returns 1 for Default, 2 for Null and 0 for anything else.
int IsKeywordTest(const Variant& x) {
    switch (x.KeywordId()) {
        case KeywordRecord::kDefaultId: return 1;
        case KeywordRecord::kNullId: return 2;
        default: return 0;
    }
}

int VarGetType(Interpreter&, ArgumentList& args, Variant& result) {
    result.SetText(args[0].TypeName());
    return 0;
}

// ---- timers -----------------------------------------------------------------

int TimerInit(Interpreter& interp, ArgumentList&, Variant& result) {
    // Returns the raw counter as a Double, to be passed back to TimerDiff. When the platform
    // reports no usable frequency, it sets error 1 and returns 0.
    if (platform::PerformanceFrequency() <= 0) {
        interp.SetErrorValue(1);
        result.SetDouble(0);
        return 0;
    }
    result.SetDouble(static_cast<double>(platform::PerformanceCounter()));
    return 0;
}

int TimerDiff(Interpreter& interp, ArgumentList& args, Variant& result) {
    int64_t frequency = platform::PerformanceFrequency();
    if (frequency <= 0) {
        interp.SetErrorValue(1);
        result.SetDouble(0);
        return 0;
    }
    double elapsed = static_cast<double>(platform::PerformanceCounter()) - args[0].ToDouble();
    // Ticks divided by ticks per millisecond: a frequency of 10,000,000 and 25,000 elapsed ticks
    // give 2.5 ms.
    result.SetDouble(elapsed / (static_cast<double>(frequency) / 1000.0));
    return 0;
}

}  // namespace

// Each row gives the name, the fewest and most arguments, and the handler. Each handler indexes
// arguments up to its minimum without a size check and tests the optional ones with HasArgument.
constexpr BuiltinRow kMathBuiltins[] = {
    {u"ABS", 1, 1, MathFunction<Absolute>},
    {u"SIN", 1, 1, MathFunction<Sine>},
    {u"COS", 1, 1, MathFunction<Cosine>},
    {u"TAN", 1, 1, MathFunction<Tangent>},
    {u"ASIN", 1, 1, MathFunction<ArcSine>},
    {u"ACOS", 1, 1, MathFunction<ArcCosine>},
    {u"ATAN", 1, 1, MathFunction<ArcTangent>},
    {u"EXP", 1, 1, MathFunction<Exponential>},
    {u"LOG", 1, 1, MathFunction<NaturalLog>},
    {u"SQRT", 1, 1, MathFunction<SquareRoot>},
    {u"MOD", 2, 2, Mod},
    {u"ROUND", 1, 2, Round},
    {u"FLOOR", 1, 1, Floor},
    {u"CEILING", 1, 1, Ceiling},

    {u"INT", 1, 2, Int},
    {u"NUMBER", 1, 2, Number},
    {u"HEX", 1, 2, Hex},
    {u"DEC", 1, 2, Dec},
    {u"PTR", 1, 1, Ptr},
    {u"HWND", 1, 1, Hwnd},
    {u"STRING", 1, 1, String},
    {u"BINARY", 1, 1, Binary},
    {u"BINARYLEN", 1, 1, BinaryLen},
    {u"BINARYMID", 2, 3, BinaryMid},

    {u"RANDOM", 0, 3, Random},
    {u"SRANDOM", 1, 1, SRandom},

    {u"BITAND", 2, 255, BitFold<BitAndOf>},
    {u"BITOR", 2, 255, BitFold<BitOrOf>},
    {u"BITXOR", 2, 255, BitFold<BitXorOf>},
    {u"BITNOT", 1, 1, BitNot},
    {u"BITSHIFT", 2, 2, BitShift},
    {u"BITROTATE", 1, 3, BitRotate},

    {u"ISARRAY", 1, 1, TypeTest<HasType<VariantType::Array>>},
    {u"ISBINARY", 1, 1, TypeTest<HasType<VariantType::Binary>>},
    {u"ISBOOL", 1, 1, TypeTest<HasType<VariantType::Bool>>},
    {u"ISDLLSTRUCT", 1, 1, TypeTest<HasType<VariantType::DLLStruct>>},
    {u"ISPTR", 1, 1, TypeTest<HasType<VariantType::Ptr>>},
    {u"ISSTRING", 1, 1, TypeTest<HasType<VariantType::String>>},
    {u"ISFLOAT", 1, 1, TypeTest<IsFloatTest>},
    {u"ISINT", 1, 1, TypeTest<IsIntTest>},
    {u"ISNUMBER", 1, 1, TypeTest<IsNumberTest>},
    {u"ISOBJ", 1, 1, TypeTest<IsObjTest>},
    {u"ISHWND", 1, 1, TypeTest<IsHwndTest>},
    {u"ISKEYWORD", 1, 1, TypeTest<IsKeywordTest>},
    {u"VARGETTYPE", 1, 1, VarGetType},

    {u"TIMERINIT", 0, 0, TimerInit},
    {u"TIMERDIFF", 1, 1, TimerDiff},
};

// Hands out the constant table above as this file's family of built-ins.
BuiltinFamily MathBuiltins() { return kMathBuiltins; }

}  // namespace korvex
