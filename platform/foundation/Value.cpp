#include "platform/foundation/Value.h"

#include "platform/foundation/RefCounted.h"

#include <algorithm>
#include <new>

namespace core {

#if defined(__SANITIZE_ADDRESS__)
#define PELMO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PELMO_ADDRESS_SANITIZER 1
#endif
#endif

namespace {

// Freed small blocks (array storage of up to two values, array and dictionary blocks; all of one
// size) kept per thread for reuse, up to a bound.
// A block freed on another thread than the one that made it simply joins that thread's cache.
// Sanitizer builds use the global allocator so that misuse of a block is still caught.
class RepBlockCache {
public:
    static constexpr std::size_t kBlockSize = 32;

    static void* allocate(std::size_t size) {
        if (size > kBlockSize)
            return ::operator new(size);
#if !defined(PELMO_ADDRESS_SANITIZER)
        Cache& c = cache();
        if (c.head) {
            Node* node = c.head;
            c.head = node->next;
            --c.count;
            return node;
        }
#endif
        return ::operator new(kBlockSize);
    }

    static void release(void* block, std::size_t size) noexcept {
        if (size > kBlockSize) {
            ::operator delete(block);
            return;
        }
#if !defined(PELMO_ADDRESS_SANITIZER)
        Cache& c = cache();
        if (c.count < kMaximumCached && !c.finished) {
            if (c.count == 0)
                registerCleanup();
            auto* node = static_cast<Node*>(block);
            node->next = c.head;
            c.head = node;
            ++c.count;
            return;
        }
#endif
        ::operator delete(block);
    }

private:
    [[maybe_unused]] static constexpr std::size_t kMaximumCached = 1 << 18; // 8 MB per thread at most
    struct Node {
        Node* next;
    };
    // Plain data, so it stays usable while the thread's (or the program's) objects are destroyed:
    // a value released after the cleanup below goes straight back to the global allocator.
    struct Cache {
        Node* head = nullptr;
        std::size_t count = 0;
        bool finished = false;
    };
    static Cache& cache() noexcept {
        thread_local Cache c;
        return c;
    }
    struct Cleanup {
        ~Cleanup() {
            Cache& c = cache();
            while (c.head) {
                Node* next = c.head->next;
                ::operator delete(c.head);
                c.head = next;
            }
            c.count = 0;
            c.finished = true;
        }
    };
    // Frees the cached blocks when the thread ends.
    static void registerCleanup() noexcept {
        thread_local Cleanup cleanup;
        (void)cleanup;
    }
};

const String kEmptyString;
const Value::Array kEmptyArray;
const Dictionary kEmptyDictionary;
const Value kNull;
} // namespace

void* detail::allocateSmallBlock(std::size_t bytes) { return RepBlockCache::allocate(bytes); }
void detail::releaseSmallBlock(void* block, std::size_t bytes) noexcept {
    RepBlockCache::release(block, bytes);
}

void* Value::ArrayRep::operator new(std::size_t size) {
    static_assert(sizeof(ArrayRep) <= RepBlockCache::kBlockSize &&
                  sizeof(DictionaryRep) <= RepBlockCache::kBlockSize);
    return RepBlockCache::allocate(size);
}
void Value::ArrayRep::operator delete(void* block) noexcept {
    RepBlockCache::release(block, sizeof(ArrayRep));
}
void* Value::DictionaryRep::operator new(std::size_t size) { return RepBlockCache::allocate(size); }
void Value::DictionaryRep::operator delete(void* block) noexcept {
    RepBlockCache::release(block, sizeof(DictionaryRep));
}

Dictionary Dictionary::fromPairs(std::vector<Entry> pairs) {
    // Sorted and deduplicated in place, so building a dictionary costs no allocation beyond the
    // caller's vector. The sort is stable, so the last of a run of equal keys is the last written.
    auto less = [](const Entry& a, const Entry& b) { return a.first.view() < b.first.view(); };
    if (!std::is_sorted(pairs.begin(), pairs.end(), less)) {
        if (pairs.size() <= 32) {
            // Insertion sort: stable, and without the scratch buffer std::stable_sort allocates.
            for (std::size_t i = 1; i < pairs.size(); ++i) {
                if (!less(pairs[i], pairs[i - 1]))
                    continue;
                Entry moving = std::move(pairs[i]);
                std::size_t j = i;
                for (; j > 0 && less(moving, pairs[j - 1]); --j)
                    pairs[j] = std::move(pairs[j - 1]);
                pairs[j] = std::move(moving);
            }
        } else {
            std::stable_sort(pairs.begin(), pairs.end(), less);
        }
    }
    // Keep the last entry of each run of equal keys.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (i + 1 < pairs.size() && pairs[i + 1].first == pairs[i].first)
            continue;
        if (kept != i)
            pairs[kept] = std::move(pairs[i]);
        ++kept;
    }
    pairs.erase(pairs.begin() + static_cast<std::ptrdiff_t>(kept), pairs.end());
    Dictionary d;
    d.m_entries = std::move(pairs);
    return d;
}

Dictionary::Dictionary(std::initializer_list<std::pair<std::string_view, Value>> utf8Pairs) {
    std::vector<Entry> pairs;
    pairs.reserve(utf8Pairs.size());
    for (const auto& [key, value] : utf8Pairs)
        pairs.emplace_back(String::fromUtf8Lossy(key), value);
    *this = fromPairs(std::move(pairs));
}

std::size_t Dictionary::size() const noexcept { return m_entries.size(); }

const Value* Dictionary::find(std::u16string_view key) const noexcept {
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), key,
                               [](const Entry& e, std::u16string_view k) { return e.first.view() < k; });
    if (it == m_entries.end() || it->first.view() != key)
        return nullptr;
    return &it->second;
}

const Value* Dictionary::find(std::string_view utf8Key) const {
    bool ascii = std::all_of(utf8Key.begin(), utf8Key.end(), [](char c) { return (c & 0x80) == 0; });
    if (ascii && utf8Key.size() <= 64) {
        char16_t buffer[64];
        for (std::size_t i = 0; i < utf8Key.size(); ++i)
            buffer[i] = static_cast<char16_t>(utf8Key[i]);
        return find(std::u16string_view(buffer, utf8Key.size()));
    }
    return find(std::u16string_view(utf8ToUtf16Lossy(utf8Key)));
}

const Dictionary::Entry* Dictionary::begin() const noexcept { return m_entries.data(); }
const Dictionary::Entry* Dictionary::end() const noexcept { return m_entries.data() + m_entries.size(); }

Dictionary Dictionary::with(const String& key, Value value) const {
    std::vector<Entry> pairs = m_entries;
    pairs.emplace_back(key, std::move(value));
    return fromPairs(std::move(pairs));
}

bool operator==(const Dictionary& a, const Dictionary& b) noexcept { return a.m_entries == b.m_entries; }

Value::Value(String text) : m_kind(Kind::String) { new (&m_string) String(std::move(text)); }

// Empty arrays and dictionaries are common in server answers; being immutable, they all share one
// block each (held by a pointer that is never released, so the count never reaches zero).
Value::Value(Array items) : m_kind(Kind::Array) {
    if (items.empty()) {
        static ArrayRep* const emptyRep = new ArrayRep();
        m_arrayRep = emptyRep;
        m_arrayRep->retain();
        return;
    }
    m_arrayRep = new ArrayRep();
    m_arrayRep->items = std::move(items);
}

Value::Value(Dictionary dictionary) : m_kind(Kind::Dictionary) {
    if (dictionary.empty()) {
        static DictionaryRep* const emptyRep = new DictionaryRep();
        m_dictionaryRep = emptyRep;
        m_dictionaryRep->retain();
        return;
    }
    m_dictionaryRep = new DictionaryRep();
    m_dictionaryRep->dictionary = std::move(dictionary);
}

void Value::releaseRep() noexcept {
    switch (m_kind) {
    case Kind::String: m_string.~String(); break;
    case Kind::Array:
        if (m_arrayRep->release())
            delete m_arrayRep;
        break;
    case Kind::Dictionary:
        if (m_dictionaryRep->release())
            delete m_dictionaryRep;
        break;
    default: break;
    }
    m_kind = Kind::Null;
}

double Value::number() const noexcept {
    if (m_kind == Kind::Number)
        return m_number;
    if (m_kind == Kind::Boolean)
        return m_boolean ? 1.0 : 0.0;
    return 0.0;
}

bool Value::boolean() const noexcept {
    if (m_kind == Kind::Boolean)
        return m_boolean;
    if (m_kind == Kind::Number)
        return m_number != 0.0;
    return false;
}

const String& Value::string() const noexcept {
    return m_kind == Kind::String ? m_string : kEmptyString;
}

const Value::Array& Value::array() const noexcept {
    return m_kind == Kind::Array ? m_arrayRep->items : kEmptyArray;
}

const Dictionary& Value::dictionary() const noexcept {
    return m_kind == Kind::Dictionary ? m_dictionaryRep->dictionary : kEmptyDictionary;
}

const Value& Value::operator[](std::string_view utf8Key) const {
    if (m_kind != Kind::Dictionary)
        return kNull;
    const Value* v = m_dictionaryRep->dictionary.find(utf8Key);
    return v ? *v : kNull;
}

const Value& Value::operator[](std::size_t index) const noexcept {
    if (m_kind != Kind::Array || index >= m_arrayRep->items.size())
        return kNull;
    return m_arrayRep->items[index];
}

bool operator==(const Value& a, const Value& b) noexcept {
    if (a.m_kind != b.m_kind)
        return false;
    switch (a.m_kind) {
    case Value::Kind::Null: return true;
    case Value::Kind::Boolean: return a.m_boolean == b.m_boolean;
    case Value::Kind::Number: return a.m_number == b.m_number;
    case Value::Kind::String: return a.m_string == b.m_string;
    case Value::Kind::Array: return a.m_arrayRep == b.m_arrayRep || a.array() == b.array();
    case Value::Kind::Dictionary:
        return a.m_dictionaryRep == b.m_dictionaryRep || a.dictionary() == b.dictionary();
    }
    return false;
}

} // namespace core
