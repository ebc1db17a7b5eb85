/*
 * Unit tests for Variant: the default and cleared value, FromInt64 modes, text sharing between
 * copies, binary copies that own their bytes, text forms recomputed after changes, assignment from
 * a value nested inside the target, type conversions, and how object and struct payloads are
 * cloned, compared and destroyed. FakeObject and FakeStruct add to a PayloadCounts on every Clone
 * call and every destruction. The tests use these counts to check how many payloads a Variant copy
 * creates and how many a clear or scope exit releases.
 */
#include <gtest/gtest.h>

#include <memory>

#include "tests/unit/value/variant_fixtures.h"
#include "value/payloads.h"
#include "value/variant_ops.h"

using namespace korvex;
using namespace korvex::test;

namespace {

// A shared tally for the fake payloads. Each fake holds a pointer to one, so clones made by
// Variant copies add to the same counts as the original.
struct PayloadCounts {
    int clones = 0;
    int destroyed = 0;
};

class FakeObject : public ObjectPayload {
public:
    // With cloneFails set, Clone still counts the attempt but returns nullptr. The clones it does
    // make are built without the flag, so they clone normally.
    FakeObject(uint64_t word, PayloadCounts* counts, bool cloneFails = false)
        : word_(word), counts_(counts), cloneFails_(cloneFails) {}
    ~FakeObject() override { ++counts_->destroyed; }
    std::unique_ptr<ObjectPayload> Clone() const override {
        ++counts_->clones;
        if (cloneFails_) return nullptr;
        return std::make_unique<FakeObject>(word_, counts_);
    }
    // Compares by word only, so two distinct clones of one object are identical.
    bool IdenticalTo(const ObjectPayload& other) const override {
        auto* fake = dynamic_cast<const FakeObject*>(&other);
        return fake && fake->word_ == word_;
    }
    uint64_t PointerWord() const override { return word_; }
    // Values are never asked for members.
    bool Invoke(Interpreter&, MemberCall, std::u16string_view, std::span<Variant>, Variant&) override {
        return false;
    }

private:
    uint64_t word_;
    PayloadCounts* counts_;
    bool cloneFails_;
};

class FakeStruct : public StructPayload {
public:
    // Clones keep the same shared_ptr, so a copied struct points at the original's byte vector
    // rather than a copy of it.
    FakeStruct(std::shared_ptr<std::vector<uint8_t>> data, PayloadCounts* counts) : data_(std::move(data)), counts_(counts) {}
    ~FakeStruct() override { ++counts_->destroyed; }
    std::unique_ptr<StructPayload> Clone() const override {
        ++counts_->clones;
        return std::make_unique<FakeStruct>(data_, counts_);
    }
    int64_t ByteSize() const override { return static_cast<int64_t>(data_->size()); }
    const std::vector<uint8_t>* Data() const { return data_.get(); }

private:
    std::shared_ptr<std::vector<uint8_t>> data_;
    PayloadCounts* counts_;
};

Variant Object(uint64_t word, PayloadCounts* counts, bool cloneFails = false) {
    Variant v;
    v.SetObject(std::make_unique<FakeObject>(word, counts, cloneFails));
    return v;
}

}  // namespace

TEST(Variant, DefaultClearedAndEmptyString) {
    Variant v;
    EXPECT_EQ(Show(v), "Int32:0");
    EXPECT_EQ(Show(Variant(Text())), "String:");
    v.SetText(u"abc");
    v.Clear();
    EXPECT_EQ(Show(v), "Int32:0");
    // A null text pointer yields the empty String, not the cleared Int32:0.
    v.SetText(static_cast<const char16_t*>(nullptr));
    EXPECT_EQ(Show(v), "String:");
}

TEST(Variant, FromInt64Modes) {
    struct Case {
        int64_t value;
        int mode;
        std::string expected;
    };
    // Mode 0 picks Int32 when the value fits and Int64 otherwise. Mode 1 keeps only the low 32
    // bits, so 0x1FFFFFFFF becomes 0xFFFFFFFF, shown as -1. Modes 2 and -1 give Int64 even for 5.
    const Case cases[] = {
        {2147483647, 0, "Int32:2147483647"},
        {-2147483648LL, 0, "Int32:-2147483648"},
        {2147483648LL, 0, "Int64:2147483648"},
        {0x1FFFFFFFFLL, 1, "Int32:-1"},
        {5, 1, "Int32:5"},
        {5, 2, "Int64:5"},
        {5, -1, "Int64:5"},
    };
    for (const Case& c : cases) {
        Variant v;
        v.FromInt64(c.value, c.mode);
        EXPECT_EQ(Show(v), c.expected) << c.value << " mode " << c.mode;
    }
}

TEST(Variant, CopiesShareTextUntilOneIsWritten) {
    Variant original = Str(u"abc");
    Variant copy(original);
    // The copy shares the original's text storage until AppendText writes to it; after that write
    // the original still reads abc.
    EXPECT_TRUE(copy.ToText().SharesStorageWith(original.ToText()));
    copy.AppendText(u"d");
    EXPECT_EQ(Show(original), "String:abc");
    EXPECT_EQ(Show(copy), "String:abcd");

    Variant keyword = DefaultKeyword();
    Variant keywordCopy = keyword;
    EXPECT_TRUE(keywordCopy.ToText().SharesStorageWith(keyword.ToText()));
    EXPECT_EQ(keywordCopy.KeywordId(), KeywordRecord::kDefaultId);
}

TEST(Variant, BinaryCopiesOwnTheirBytes) {
    Variant original = Bin({1, 2});
    Variant copy = original;
    // Unlike text, binary data is copied at once: the two byte pointers already differ before any
    // write.
    EXPECT_NE(copy.BinaryBytes().data(), original.BinaryBytes().data());
    copy.AppendBytes(Bytes({3}));
    EXPECT_EQ(Show(original), "Binary:0x0102");
    EXPECT_EQ(Show(copy), "Binary:0x010203");
    // An empty binary still has a valid byte block.
    Variant empty = Bin({});
    EXPECT_NE(empty.BinaryBytes().data(), nullptr);
    EXPECT_EQ(empty.BinaryBytes().size(), 0u);
}

TEST(Variant, TextFormIsRecomputedAfterEveryChange) {
    Variant v = I32(5);
    EXPECT_EQ(Utf8(v.ToText().view()), "5");
    // ToText follows each change rather than keeping an earlier form, and the Null keyword shows
    // as empty.
    Add(v, I32(1));
    EXPECT_EQ(Utf8(v.ToText().view()), "6");
    v.SetDouble(0.5);
    EXPECT_EQ(Utf8(v.ToText().view()), "0.5");
    v.SetBool(true);
    EXPECT_EQ(Utf8(v.ToText().view()), "True");
    v.SetKeyword(KeywordRecord::Null());
    EXPECT_EQ(Utf8(v.ToText().view()), "");
}

TEST(Variant, AssignmentSurvivesItsSourceLivingInsideTheTarget) {
    Variant v = Str(u"same");
    v = v;
    v.Copy(v);
    EXPECT_EQ(Show(v), "String:same");

    // $a = $a[0]: the element dies with the array it is copied out of.
    Variant a = Arr({2});
    *a.AsArray()->MutableElementAt(0) = Arr({3});
    // Element 0 holds a three-element array. Assigning it to `a` replaces the array that owns the
    // source, so the value has to be taken before the old array is released.
    a = *a.AsArray()->ElementAt(0);
    ASSERT_NE(a.AsArray(), nullptr);
    EXPECT_EQ(a.AsArray()->ElementCount(), 3);

    Variant b = Arr({1});
    b.AsArray()->MutableElementAt(0)->SetText(u"inner");
    // Moves an element out of b's own array into b itself.
    b = std::move(*b.AsArray()->MutableElementAt(0));
    EXPECT_EQ(Show(b), "String:inner");

    Variant moved(std::move(b));
    // A moved-from Variant reads as the default Int32:0.
    EXPECT_EQ(Show(b), "Int32:0");
    EXPECT_EQ(Show(moved), "String:inner");
}

TEST(Variant, ValuesTurnIntoOtherTypes) {
    Variant v = I32(5);
    v.MakeText();
    EXPECT_EQ(Show(v), "String:5");
    v = Str(u"2.5");
    v.MakeDouble();
    EXPECT_EQ(Show(v), "Double:2.5");
    v = Str(u"0x0102");
    v.MakeBinary();
    EXPECT_EQ(Show(v), "Binary:0x0102");
    v = Arr({4});
    // An array turned into binary gives an empty Binary.
    v.MakeBinary();
    EXPECT_EQ(Show(v), "Binary:");
    v = Bin({0xAB});
    // Appending text to a Binary turns it into a String that starts with the hex form of the
    // bytes.
    v.AppendText(u"!");
    EXPECT_EQ(Show(v), "String:0xAB!");
}

TEST(Variant, ObjectsAreClonedOnCopyAndReleasedOnClear) {
    PayloadCounts counts;
    {
        // Each copy of the object variant calls Clone once, so copy, equal and strict each hold
        // their own payload.
        Variant object = Object(0x1234, &counts);
        Variant copy = object;
        EXPECT_EQ(counts.clones, 1);
        EXPECT_EQ(copy.ToPointer(), 0x1234u);
        Variant equal = object;
        // LooseEquals writes its Bool result into its first argument. The payloads share the word
        // 0x1234, so they are loose-equal, while StrictEquals finds the two distinct clones
        // unequal.
        LooseEquals(equal, copy);
        EXPECT_EQ(Show(equal), "Bool:True");
        Variant strict = object;
        StrictEquals(strict, copy);
        EXPECT_EQ(Show(strict), "Bool:False");
        copy.Clear();
        EXPECT_EQ(counts.destroyed, 3);  // the copy, and the clones `equal` and `strict` held
    }
    // Leaving the scope also destroys the original, so every clone plus the original has been
    // destroyed.
    EXPECT_EQ(counts.destroyed, counts.clones + 1);
}

TEST(Variant, ObjectWhoseCopyFailedHoldsNothingAndEqualsNothing) {
    PayloadCounts counts;
    Variant object = Object(0x1234, &counts, /*cloneFails=*/true);
    // Clone returns nullptr here, so the copy keeps the Object type but has no payload and a
    // pointer word of 0.
    Variant copy = object;
    EXPECT_EQ(copy.Type(), VariantType::Object);
    EXPECT_EQ(copy.AsObject(), nullptr);
    EXPECT_EQ(copy.ToPointer(), 0u);
    Variant self = copy;
    // A null payload equals nothing, not even a copy of itself or the original object.
    LooseEquals(self, copy);
    EXPECT_EQ(Show(self), "Bool:False");
    LooseEquals(copy, object);
    EXPECT_EQ(Show(copy), "Bool:False");
}

TEST(Variant, StructCopiesShareTheDataBlock) {
    PayloadCounts counts;
    auto data = std::make_shared<std::vector<uint8_t>>(12);
    {
        Variant s;
        s.SetStruct(std::make_unique<FakeStruct>(data, &counts));
        // One Clone call makes a second payload that shares the 12-byte block. When the scope ends
        // both payloads are destroyed, which gives 2.
        Variant copy = s;
        EXPECT_EQ(counts.clones, 1);
        EXPECT_NE(copy.AsStruct(), s.AsStruct());
        EXPECT_EQ(static_cast<const FakeStruct*>(copy.AsStruct())->Data(), data.get());
        EXPECT_EQ(copy.ByteSize(), 12);
        EXPECT_EQ(Show(copy), "DLLStruct:");
    }
    EXPECT_EQ(counts.destroyed, 2);
}
