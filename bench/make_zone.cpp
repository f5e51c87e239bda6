// A registry zone file to appraise: the delegations of a TLD as a registry
// publishes them, with the names drawn the way real .com names run (dictionary
// words, word pairs, made-up brands, digits, hyphens, a few internationalised
// names), every name once. The same options and seed give the same bytes.
//
//   dq_make_zone [--names N] [--style com|czds] [--tld TLD] [--seed S] [--output FILE|-]
//
// --style com (the default) writes a master file like Verisign's .com file:
// `$ORIGIN COM.`, `$TTL`, a multi-line SOA with comments, the apex's NS records,
// then upper-case relative owners without TTL or class ("EXAMPLE NS NS1.HOSTER.NET."),
// now and then a comment or a blank line. --style czds writes the layout of the
// files of ICANN's zone data service: absolute lower-case owners, TTL and class on
// every line, tab-separated ("example.com.\t172800\tin\tns\tns1.hoster.net.").
// Each name has two to four NS records; some have DS records, and the names that
// serve their own DNS have glue A and AAAA records (NS1.NAME), as have the DNS
// hosts inside the zone. Addresses are from the documentation ranges.
//
// Writes to standard output unless --output names a file; prints one line to
// standard error: names=N registrable=R lines=L bytes=B style=S seed=S, where R
// counts the providers' own domains too (the names an appraisal should rank).

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/mman.h>

namespace {

// ---- randomness: splitmix64, the same numbers on every platform -------------------

class Random {
public:
    // Every generator below draws from this one state in a fixed order, so adding, removing or
    // reordering any draw changes the bytes that a given seed produces.
    explicit Random(std::uint64_t seed) : state_(seed) {}
    // Each call advances the state by a fixed odd step and scrambles the result with shifts and
    // multiplies. Unsigned arithmetic wraps modulo 2^64, so the sequence is the same on every
    // platform.
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // 0 <= result < n.
    std::uint32_t below(std::uint32_t n) {
        // Takes the top 32 bits as a fraction of 2^32 and scales it by n. For n = 3 and a top half
        // of 0x80000000, the product shifted down is 1. The result stays below n, and n = 0 yields
        // 0.
        return static_cast<std::uint32_t>(((next() >> 32) * static_cast<std::uint64_t>(n)) >> 32);
    }
    // True with the chance `percent` in 100 (fractions allowed).
    bool chance(double percent) {
        // Uses the top 53 bits as a double in [0, 1). So percent 0 is never true, 100 is always
        // true, and chance(0.004) comes true about 4 times in 100,000 draws.
        return static_cast<double>(next() >> 11) * 0x1p-53 * 100.0 < percent;
    }
    // An index into a list ordered from common to rare: the first entries come far
    // more often, as common words do in real names.
    std::uint32_t skewed(std::uint32_t n) {
        // Squaring a uniform u in [0, 1) piles the mass near 0. An index below n/4 comes whenever
        // u < 1/2, so half of all draws land in the first quarter of the list.
        const double u = static_cast<double>(next() >> 11) * 0x1p-53;
        // In exact arithmetic u*u*n stays below n. The min stops a rounding up to n from indexing
        // past the end. n must be at least 1.
        return std::min(n - 1, static_cast<std::uint32_t>(u * u * n));
    }

private:
    // This is the only state. NameMaker and the writers take the Random by reference, so they all
    // consume one sequence.
    std::uint64_t state_;
};

// ---- the words names are made of ------------------------------------------------------

// Common English words, roughly from common to rare.
constexpr std::string_view WORDS[] = {
    "the",      "my",         "best",     "top",      "home",     "shop",      "web",
    "net",      "online",     "world",    "news",     "blog",     "tech",      "cloud",
    "data",     "app",        "digital",  "smart",    "green",    "blue",      "red",
    "black",    "gold",       "star",     "sun",      "moon",     "sky",       "sea",
    "city",     "town",       "land",     "house",    "life",     "love",      "health",
    "care",     "fit",        "food",     "cafe",     "pizza",    "wine",      "beer",
    "coffee",   "tea",        "travel",   "trip",     "tour",     "hotel",     "car",
    "auto",     "bike",       "boat",     "fly",      "jet",      "go",        "fast",
    "quick",    "easy",       "free",     "cheap",    "deal",     "deals",     "buy",
    "sell",     "trade",      "market",   "store",    "mart",     "pay",       "cash",
    "money",    "bank",       "loan",     "fund",     "invest",   "capital",   "finance",
    "credit",   "tax",        "law",      "legal",    "group",    "team",      "club",
    "zone",     "hub",        "lab",      "labs",     "works",    "studio",    "media",
    "design",   "art",        "photo",    "video",    "film",     "music",     "sound",
    "radio",    "tv",         "game",     "games",    "play",     "fun",       "kids",
    "baby",     "mom",        "dad",      "family",   "pet",      "pets",      "dog",
    "cat",      "horse",      "fish",     "bird",     "wolf",     "bear",      "lion",
    "tiger",    "eagle",      "fox",      "garden",   "farm",     "fresh",     "organic",
    "natural",  "pure",       "clean",    "water",    "fire",     "earth",     "wind",
    "solar",    "energy",     "power",    "electric", "light",    "bright",    "new",
    "next",     "future",     "first",    "one",      "prime",    "pro",       "max",
    "plus",     "ultra",      "super",    "mega",     "global",   "local",     "royal",
    "grand",    "big",        "little",   "mini",     "micro",    "true",      "real",
    "good",     "great",      "happy",    "lucky",    "magic",    "secret",    "hidden",
    "wild",     "urban",      "rural",    "north",    "south",    "east",      "west",
    "coast",    "river",      "lake",     "hill",     "mountain", "valley",    "forest",
    "park",     "stone",      "rock",     "wood",     "iron",     "steel",     "silver",
    "diamond",  "crystal",    "pearl",    "rose",     "lily",     "daisy",     "maple",
    "oak",      "pine",       "cedar",    "apple",    "berry",    "cherry",    "lemon",
    "orange",   "peach",      "mango",    "honey",    "sugar",    "salt",      "spice",
    "pepper",   "bread",      "cake",     "sweet",    "candy",    "chef",      "kitchen",
    "grill",    "bar",        "pub",      "bistro",   "diner",    "taco",      "burger",
    "sushi",    "noodle",     "fitness",  "yoga",     "gym",      "sport",     "sports",
    "golf",     "tennis",     "soccer",   "ball",     "run",      "runner",    "walk",
    "ride",     "drive",      "road",     "street",   "way",      "path",      "trail",
    "bridge",   "gate",       "door",     "window",   "room",     "space",     "place",
    "point",    "spot",       "center",   "central",  "direct",   "express",   "link",
    "links",    "connect",    "network",  "system",   "systems",  "solutions", "services",
    "service",  "consulting", "partners", "agency",   "company",  "corp",      "inc",
    "co",       "global",     "world",    "nation",   "america",  "usa",       "euro",
    "asia",     "africa",     "texas",    "florida",  "york",     "london",    "paris",
    "berlin",   "tokyo",      "dubai",    "miami",    "vegas",    "boston",    "denver",
    "seattle",  "chicago",    "austin",   "dallas",   "phoenix",  "atlanta",   "jersey",
    "ocean",    "island",     "beach",    "bay",      "harbor",   "port",      "dock",
    "ship",     "cargo",      "freight",  "move",     "movers",   "storage",   "build",
    "builder",  "builders",   "home",     "homes",    "realty",   "estate",    "property",
    "rent",     "rental",     "rentals",  "lease",    "roof",     "roofing",   "plumbing",
    "electric", "repair",     "fix",      "clean",    "cleaning", "paint",     "floor",
    "tile",     "glass",      "lock",     "key",      "keys",     "secure",    "safe",
    "guard",    "shield",     "armor",    "code",     "coder",    "dev",       "soft",
    "software", "byte",       "bit",      "pixel",    "cyber",    "robot",     "ai",
    "bot",      "mind",       "brain",    "think",    "idea",     "ideas",     "genius",
    "wise",     "learn",      "school",   "academy",  "class",    "study",     "book",
    "books",    "read",       "write",    "word",     "words",    "story",     "stories",
    "page",     "press",      "print",    "ink",      "paper",    "mail",      "post",
    "letter",   "note",       "notes",    "list",     "search",   "find",      "seek",
    "scout",    "map",        "maps",     "guide",    "info",     "help",      "support",
    "ask",      "answer",     "talk",     "chat",     "say",      "voice",     "call",
    "phone",    "mobile",     "cell",     "signal",   "wave",     "stream",    "flow",
    "pulse",    "beat",       "rhythm",   "dance",    "party",    "event",     "events",
    "wedding",  "bride",      "gift",     "gifts",    "shop",     "boutique",  "fashion",
    "style",    "wear",       "shoe",     "shoes",    "bag",      "bags",      "jewelry",
    "watch",    "beauty",     "skin",     "hair",     "nail",     "spa",       "salon",
    "dental",   "doctor",     "clinic",   "med",      "medical",  "pharma",    "vital",
    "well",     "wellness",   "mind",     "body",     "soul",     "spirit",    "zen",
    "peace",    "hope",       "faith",    "grace",    "joy",      "bliss",     "dream",
    "dreams",   "vision",     "quest",    "venture",  "ventures", "launch",    "rocket",
    "orbit",    "planet",     "galaxy",   "nova",     "comet",    "atlas",     "titan",
    "apex",     "summit",     "peak",     "edge",     "core",     "base",      "root",
    "seed",     "grow",       "growth",   "bloom",    "leaf",     "tree",      "trees",
    "field",    "fields",     "meadow",   "acre",     "ranch",    "barn",      "mill",
    "craft",    "crafts",     "maker",    "makers",   "made",     "hand",      "handmade",
    "vintage",  "retro",      "classic",  "modern",   "nordic",   "swift",     "bold",
    "brave",    "noble",      "loyal",    "honest",   "simple",   "clear",     "open",
    "social",   "share",      "crowd",    "people",   "friend",   "friends",   "buddy",
    "tribe",    "nest",       "hive",     "bee",      "ant",      "owl",       "hawk",
    "falcon",   "raven",      "swan",     "dove",     "panda",    "koala",     "otter",
    "bunny",    "kitty",      "puppy",    "paw",      "tail",     "wing",      "wings",
    "feather",  "cloud",      "rain",     "storm",    "snow",     "ice",       "frost",
    "winter",   "summer",     "spring",   "autumn",   "day",      "night",     "time",
    "clock",    "hour",       "daily",    "weekly",   "today",    "now",       "live",
    "living",   "alive",      "young",    "old",      "ever",     "forever",   "always",
    "infinite", "zero",       "alpha",    "beta",     "delta",    "omega",     "sigma",
    "metro",    "polis",      "vista",    "terra",    "aqua",     "vita",      "luna",
    "sol",      "stellar",    "cosmic",   "quantum",  "fusion",   "matrix",    "vector",
    "logic",    "sync",       "flex",     "hack",     "geek",     "nerd",      "ninja",
    "hero",     "legend",     "king",     "queen",    "prince",   "boss",      "chief",
    "captain",  "pilot",      "rider",    "hunter",   "ranger",   "scout",     "angel",
    "saint",    "crown",      "castle",   "tower",    "empire",   "kingdom",   "republic",
    "union",    "alliance",   "league",   "guild",    "order",    "best",      "better",
    "cool",     "hot",        "warm",     "cozy",     "tiny",     "huge",      "giant",
    "epic",     "rare",       "unique",   "premium",  "luxury",   "elite",     "vip",
    "select",   "choice",     "pick",     "picks",    "review",   "reviews",   "rate",
    "rating",   "score",      "rank",     "compare",  "price",    "prices",    "cost",
    "value",    "save",       "saver",    "savings",  "coupon",   "coupons",   "promo",
    "offer",    "offers",     "sale",     "sales",    "outlet",   "depot",     "supply",
    "supplies", "parts",      "tools",    "tool",     "gear",     "kit",       "box",
    "crate",    "pack",       "cart",     "basket",   "bucket",   "jar",       "cup",
    "mug",      "bowl",       "plate",    "table",    "chair",    "bed",       "sleep",
    "rest",     "relax",      "calm",     "quiet",    "silent",   "loud",      "echo",
    "tune",     "song",       "band",     "guitar",   "piano",    "drum",      "jazz",
    "rock",     "pop",        "hiphop",   "soul",     "blues",    "country",   "folk",
    "indie",    "local",      "native",   "tribal",   "urban",    "street",    "alley",
    "lane",     "avenue",     "plaza",    "square",   "circle",   "loop",      "line",
    "lines",    "grid",       "block",    "blocks",   "chain",    "coin",      "coins",
    "crypto",   "token",      "ledger",   "wallet",   "vault",    "trust",     "fair",
    "equity",   "asset",      "assets",   "wealth",   "rich",     "profit",    "income",
    "budget",   "smart",      "savvy",
};

// Words put before or after another word ("getcloud", "cloudly", "cloudhq").
constexpr std::string_view PREFIXES[] = {
    "my",  "the", "get",   "go",  "try", "i",    "e",    "we",  "buy", "best", "top", "just",
    "all", "on",  "hello", "hey", "use", "join", "meet", "ask", "pro", "re",   "un",  "eco"};
constexpr std::string_view SUFFIXES[] = {
    "ly",    "ify",  "hq",   "hub", "app",  "io",    "now", "online", "shop",  "store",
    "pro",   "plus", "zone", "lab", "labs", "works", "co",  "inc",    "group", "usa",
    "world", "24",   "247",  "360", "365",  "x",     "ai",  "net"};

// Syllables of made-up brands ("zolavo", "kintera").
constexpr std::string_view ONSETS[] = {"b",  "c",  "d",  "f",  "g",  "h",  "j",  "k",  "l",
                                       "m",  "n",  "p",  "r",  "s",  "t",  "v",  "w",  "z",
                                       "br", "cr", "dr", "fl", "gr", "kr", "pl", "pr", "st",
                                       "tr", "sh", "ch", "th", "qu", "x",  "y",  "sk", "sp"};
// brand() draws vowels with skewed(), so the single vowels at the front, some of them listed
// twice, come far more often than the pairs at the end.
constexpr std::string_view VOWELS[] = {"a",  "e",  "i",  "o",  "u", "a",  "o", "e",
                                       "ai", "ea", "io", "ou", "y", "ee", "oo"};
// The five empty entries make a drawn coda add nothing 5 times in 13, so many syllables still end
// in a vowel.
constexpr std::string_view CODAS[] = {"", "", "", "", "", "n", "r", "l", "s", "x", "m", "t", "k"};

// Words outside ASCII, each of one script, as internationalised names hold them.
constexpr std::string_view IDN_WORDS[] = {
    "bücher", "müller", "schön",   "straße",     "café",   "crème",   "français", "niño",
    "españa", "über",   "grün",    "größe",      "köln",   "münchen", "zürich",   "señor",
    "açaí",   "øl",     "öko",     "bäcker",     "glück",  "häuser",  "möbel",    "wärme",
    "ñandú",  "forêt",  "château", "pâtisserie", "пример", "москва",  "магазин",  "новости",
    "книга",  "работа", "дом",     "сайт",       "игры",   "такси",   "中文",     "网络",
    "公司",   "在线",   "购物",    "游戏",       "新闻",   "北京",    "上海",     "手机",
    "日本",   "東京",   "한국",    "쇼핑",       "게임",   "ελλάδα",  "σπίτι",    "مثال",
    "شركة",   "ไทย"};

// Names shown in one provider's host names ("ADAM.NS.EDGEGRID.COM").
constexpr std::string_view HOST_NAMES[] = {
    "adam", "anna", "bob",  "clara", "dave", "elle", "finn", "gina", "hugo", "iris", "jack", "kate",
    "leo",  "mia",  "nick", "olga",  "paul", "rita", "sam",  "tina", "uma",  "vic",  "will", "zoe"};

// Gives the length of a constant array as the 32-bit count that below() and skewed() take, so the
// lists can grow without touching their callers.
template <class T, std::size_t N>
constexpr std::uint32_t count_of(const T (&)[N]) {
    return static_cast<std::uint32_t>(N);
}

// ---- internationalised labels: Punycode (RFC 3492) -----------------------------------

std::vector<std::uint32_t> code_points(std::string_view utf8) {
    // Expects well-formed UTF-8, as the IDN words are, along with the ASCII words and digits
    // appended to them.
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the number of continuation bytes: none below 0x80, one below 0xE0,
        // two below 0xF0, otherwise three. For ü, encoded C3 BC, extra is 1.
        const int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07. Each continuation
        // byte then adds six bits, so C3 BC gives (0x03 << 6) | 0x3C = 0xFC.
        std::uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

// Punycode bias adaptation. The first delta of a label is divided by 700 and later ones are
// halved. Delta is then raised in proportion to the points handled, so longer labels get larger
// biases.
std::uint32_t adapt(std::uint32_t delta, std::uint32_t points, bool first) {
    delta = first ? delta / 700 : delta / 2;
    delta += delta / points;
    std::uint32_t k = 0;
    // 455 is (36 - 1) * 26 / 2. Each pass divides delta by 35 and adds one base, 36, to k.
    while (delta > ((36 - 1) * 26) / 2) {
        delta /= 36 - 1;
        k += 36;
    }
    // After the ü of "bücher", delta 745 / 700 = 1, plus 1 / 6 = 0, stays 1. The loop does not
    // run, and 36 * 1 / 39 = 0, so the bias drops from 72 to 0.
    return k + (36 - 1 + 1) * delta / (delta + 38);
}

// "xn--" and the Punycode of the label's code points.
std::string ace_label(const std::vector<std::uint32_t>& input) {
    // Digit values 0 to 25 become a to z, and 26 to 35 become 0 to 9.
    auto digit = [](std::uint32_t d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + d - 26); };
    std::string out;
    for (std::uint32_t c : input) {
        // The basic (ASCII) code points are copied first, in their order. Everything else is
        // encoded after them.
        if (c < 0x80) out += static_cast<char>(c);
    }
    const auto basic = static_cast<std::uint32_t>(out.size());
    // The hyphen separates the basic part from the encoded part. An all-Cyrillic label such as
    // "дом" has no basic part and so no hyphen.
    if (basic > 0) out += '-';
    // n is the smallest code point not yet encoded, starting just past ASCII. bias starts at 72.
    // handled counts the code points already in the output.
    std::uint32_t n = 0x80, delta = 0, bias = 72, handled = basic;
    while (handled < input.size()) {
        // Finds the next code point to encode, the smallest one at or above n. For "bücher" that
        // is ü = 252.
        std::uint32_t m = UINT32_MAX;
        for (std::uint32_t c : input) {
            if (c >= n) m = std::min(m, c);
        }
        // Skips the states between n and m, each step of n costing handled + 1. For "bücher" this
        // gives (252 - 128) * 6 = 744.
        delta += (m - n) * (handled + 1);
        n = m;
        for (std::uint32_t c : input) {
            // Each smaller code point passed before this position adds one, so delta also records
            // where the insertion goes. The b of "bücher" takes it to 745.
            if (c < n) ++delta;
            if (c != n) continue;
            // Writes q as a variable-length number in base 36. For q = 745 with bias 72 this gives
            // k (1 + 744 % 35 = 10), then v (21), then a for the remaining 0, so "bücher" becomes
            // "xn--bcher-kva".
            std::uint32_t q = delta;
            for (std::uint32_t k = 36;; k += 36) {
                // t is k minus the bias, clamped to 1 at or below the bias and to 26 at or above
                // bias + 26.
                const std::uint32_t t = k <= bias ? 1 : k >= bias + 26 ? 26 : k - bias;
                if (q < t) break;
                out += digit(t + (q - t) % (36 - t));
                q = (q - t) / (36 - t);
            }
            out += digit(q);
            // The bias adapts after every encoded point. Only the first point of a label gets the
            // strong first-time damping.
            bias = adapt(delta, handled + 1, handled == basic);
            delta = 0;
            ++handled;
        }
        // After a full pass, moving on to the next candidate code point costs one more step.
        ++delta;
        ++n;
    }
    return "xn--" + out;
}

// ---- every name once -------------------------------------------------------------------

// 64-bit fingerprints of the names made so far, in an open-addressed table. The
// table is far larger than the caches, so every look-up misses them; huge pages
// at least spare it the TLB misses.
class Seen {
public:
    // Sizes the table to a power of two of at least twice the expected count, and at least 1024
    // slots. The default 1,001,024 gives 2,097,152 slots, so the load limit is never reached.
    explicit Seen(std::uint64_t expected) {
        std::uint64_t size = 1024;
        while (size < expected * 2) size *= 2;
        allocate(size);
    }
    // False when the name was made before (or, once in billions, shares a fingerprint).
    bool insert(std::string_view name) {
        std::uint64_t h = 0xcbf29ce484222325ULL;  // FNV-1a
        for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
        // Folds the high bits into the low ones, because place() takes the starting slot from the
        // low bits.
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
        // Zero marks an empty slot, so a fingerprint of 0 is stored as 1.
        if (h == 0) h = 1;
        // Grows before the insert that would push the load past 7 in 10. With 2,097,152 slots,
        // that is the insert of the 1,468,007th entry.
        if ((count_ + 1) * 10 > size_ * 7) grow();
        return place(h);
    }

private:
    // Memory from aligned_alloc is released with free rather than delete[], hence this deleter for
    // the unique_ptr.
    struct Free {
        void operator()(std::uint64_t* p) const { std::free(p); }
    };
    void allocate(std::uint64_t size) {
        // 2 MiB, the huge-page size that the table is aligned to and rounded up to.
        constexpr std::size_t HUGE_PAGE = 2u << 20;
        // Rounds the byte count up to whole huge pages, since aligned_alloc takes a size that is a
        // multiple of the alignment. 2,097,152 slots of 8 bytes fill exactly 16 MiB; 1024 slots
        // take 8 KiB and become 2 MiB.
        const std::size_t bytes =
            (size * sizeof(std::uint64_t) + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
        auto* p = static_cast<std::uint64_t*>(std::aligned_alloc(HUGE_PAGE, bytes));
        // Throws as new would, so a table too large to allocate ends the program with an
        // exception.
        if (!p) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
        // This is only advice. Where the kernel lacks the flag or declines it, the table runs on
        // ordinary pages.
        madvise(p, bytes, MADV_HUGEPAGE);
#endif
        // Zeroes just the slots, since zero is the empty mark. The rounding slack beyond them is
        // never read.
        std::memset(p, 0, size * sizeof(std::uint64_t));
        slots_.reset(p);
        size_ = size;
        // count_ restarts at zero here, and grow() rebuilds it as place() reinserts each old
        // entry.
        count_ = 0;
    }
    bool place(std::uint64_t h) {
        // size_ is a power of two, so the mask wraps the probe. Linear probing ends because the
        // load stays below 70 percent, which leaves an empty slot to find.
        const std::uint64_t mask = size_ - 1;
        for (std::uint64_t i = h & mask;; i = (i + 1) & mask) {
            // An equal stored fingerprint means the name was seen before; nothing is written.
            if (slots_[i] == h) return false;
            if (slots_[i] == 0) {
                slots_[i] = h;
                ++count_;
                return true;
            }
        }
    }
    void grow() {
        // Keeps the old slots alive until every entry has moved. They are freed when old leaves
        // scope.
        std::unique_ptr<std::uint64_t[], Free> old = std::move(slots_);
        const std::uint64_t old_size = size_;
        // Doubling keeps size_ a power of two, which the mask in place() relies on.
        allocate(old_size * 2);
        for (std::uint64_t i = 0; i < old_size; ++i) {
            // Skips empty slots. The old table holds each fingerprint once, so every place() here
            // stores its value.
            if (old[i] != 0) place(old[i]);
        }
    }
    // Owns the slot array. Each slot is 0 or a fingerprint.
    std::unique_ptr<std::uint64_t[], Free> slots_;
    std::uint64_t size_ = 0;
    // The number of occupied slots, compared with size_ for the load limit.
    std::uint64_t count_ = 0;
};

// ---- names -----------------------------------------------------------------------------

class NameMaker {
public:
    // Keeps a reference, so the names' draws interleave with the DNS data's draws in the one
    // shared sequence.
    explicit NameMaker(Random& random) : r_(random) {}

    // A candidate label, lower case; may repeat one made before.
    std::string make() {
        std::string s;
        // One draw in 1000 picks the kind. The thresholds set each kind's share: for example, 300
        // in 1000 for two words, 150 for made-up brands and 20 for internationalised names.
        const std::uint32_t kind = r_.below(1000);
        if (kind < 300) {  // two words: "cloudpay"
            s = word();
            s += word();
        } else if (kind < 390) {  // a word with a prefix or suffix: "getcloud", "cloudhq"
            // Prefix or suffix with even odds. Both lists are drawn skewed toward their first
            // entries.
            if (r_.chance(50)) {
                s = PREFIXES[r_.skewed(count_of(PREFIXES))];
                s += word();
            } else {
                s = word();
                s += SUFFIXES[r_.skewed(count_of(SUFFIXES))];
            }
        } else if (kind < 470) {  // three words
            s = word();
            s += word();
            s += word();
        } else if (kind < 500) {  // one word
            s = word();
        } else if (kind < 580) {  // words and digits: "shop24", "4kids", "best2buy"
            // Three forms with equal odds: a word and one to four digits, one or two digits and a
            // word, or a word, one digit and a word.
            const std::uint32_t form = r_.below(3);
            if (form == 0) {
                s = word() + digits(1 + r_.below(4));
            } else if (form == 1) {
                s = digits(1 + r_.below(2)) + word();
            } else {
                s = word() + digits(1) + word();
            }
        } else if (kind < 650) {  // hyphenated: "best-deals", "new-york-pizza"
            s = word();
            // One hyphen three times in four, two hyphens one time in four.
            const std::uint32_t parts = 1 + (r_.chance(25) ? 1 : 0);
            for (std::uint32_t i = 0; i < parts; ++i) {
                s += '-';
                s += word();
            }
        } else if (kind < 800) {  // a made-up brand: "zolavo", "kintera"
            // Two to four syllables. Followed by a word below, a brand has two or three.
            s = brand(2 + r_.below(3));
        } else if (kind < 850) {  // a brand and a word: "zolavotech"
            s = brand(2 + r_.below(2)) + word();
        } else if (kind < 900) {  // letters: "abc", "qxz", "nyc"
            // Two to six random letters.
            s = letters(2 + r_.below(5));
        } else if (kind < 920) {  // digits: "8888", "123456"
            // One to eight digits.
            s = digits(1 + r_.below(8));
        } else if (kind < 940) {  // letters and digits: "a1b2", "x9"
            // Two to six characters, each a letter or a digit with even odds.
            const std::uint32_t length = 2 + r_.below(5);
            for (std::uint32_t i = 0; i < length; ++i) {
                s += r_.chance(50) ? static_cast<char>('a' + r_.below(26))
                                   : static_cast<char>('0' + r_.below(10));
            }
        } else if (kind < 960) {  // internationalised: "xn--bcher-kva"
            // Returned already in its xn-- form, so the label is plain ASCII like all the others.
            s = idn();
        } else if (kind < 990) {  // long: words until 25 to 63 characters
            // The target runs from 25 to 63 characters. Words are appended until it is reached, so
            // the label can overshoot it.
            const std::uint32_t target = 25 + r_.below(39);
            const bool hyphens = r_.chance(30);
            s = word();
            while (s.size() < target) {
                if (hyphens) s += '-';
                s += word();
            }
            // Cuts to 63, the longest a DNS label may be. The cut can leave trailing hyphens,
            // which a label cannot end with, so the next line strips them; the leading word keeps
            // the label from emptying.
            if (s.size() > 63) s.resize(63);
            while (s.back() == '-') s.pop_back();
        } else {  // a single character or two: "x", "q7"
            // One letter, and seven times in ten a second character, a letter or a digit with even
            // odds.
            s = letters(1);
            if (r_.chance(70)) s += r_.chance(50) ? letters(1) : digits(1);
        }
        return s;
    }

    // A label that cannot have been made before: the candidate with a serial number.
    static std::string numbered(std::string base, std::uint64_t serial) {
        // Caps the base at 40 characters so that base, hyphen and serial stay within 63. A
        // 20-digit serial gives at most 61.
        if (base.size() > 40) base.resize(40);
        while (!base.empty() && base.back() == '-') base.pop_back();
        // Appending "-serial" to an xn-- label would change the word its Punycode stands for, so
        // such bases become a plain "n", as in "n-42".
        if (base.rfind("xn--", 0) == 0) base = "n";
        // For base "cloudpay" and serial 7, the result is "cloudpay-7".
        return base + "-" + std::to_string(serial);
    }

private:
    // Common words come first in WORDS, so skewed() favours them. Words listed twice, such as
    // "global" or "home", come more often still.
    std::string word() { return std::string(WORDS[r_.skewed(count_of(WORDS))]); }
    std::string digits(std::uint32_t n) {
        std::string s;
        for (std::uint32_t i = 0; i < n; ++i) s += static_cast<char>('0' + r_.below(10));
        return s;
    }
    std::string letters(std::uint32_t n) {
        std::string s;
        for (std::uint32_t i = 0; i < n; ++i) s += static_cast<char>('a' + r_.below(26));
        return s;
    }
    std::string brand(std::uint32_t syllables) {
        std::string s;
        for (std::uint32_t i = 0; i < syllables; ++i) {
            // The onset is drawn uniformly and the vowel skewed. A coda always closes the last
            // syllable and, one time in five, an inner one.
            s += ONSETS[r_.below(count_of(ONSETS))];
            s += VOWELS[r_.skewed(count_of(VOWELS))];
            if (i + 1 == syllables || r_.chance(20)) s += CODAS[r_.below(count_of(CODAS))];
        }
        return s;
    }
    std::string idn() {
        const std::string_view w = IDN_WORDS[r_.below(count_of(IDN_WORDS))];
        std::string text(w);
        // Latin words take an English word or digits beside them; other scripts
        // take only digits, so that no label mixes scripts.
        const bool latin = static_cast<unsigned char>(w[0]) < 0xC8;
        // A first byte below 0xC8 is ASCII or starts a code point below U+0200, which holds for
        // every Latin word listed. Forms: 0 the word alone, 1 an English word before it, 2 one
        // after it, 3 one to three digits after. Forms 1 and 2 leave non-Latin words alone.
        const std::uint32_t form = r_.below(4);
        if (form == 1 && latin) text = word() + text;
        if (form == 2 && latin) text += word();
        if (form == 3) text += digits(1 + r_.below(3));
        // Returns the ASCII form, so "bücher" becomes "xn--bcher-kva".
        return ace_label(code_points(text));
    }

    Random& r_;
};

// ---- DNS hosts -------------------------------------------------------------------------

// One DNS provider: the host names it gives its customers.
struct Provider {
    std::string_view name;  // its domain's label
    std::string_view tld;   // its domain's TLD, in lower case
    int form;               // how its hosts are named, see host()
    int weight;             // its share of the names, relative
};

// How hosts are named: 0 ns1/ns2; 1 numbered pairs ns01-ns80; 2 a person's name
// under ns.; 3 four hosts spread over four TLDs ("ns-1234.awsdns-12.org"); 4 dns1/dns2.
constexpr Provider PROVIDERS[] = {
    {"hostdaddy", "com", 1, 300}, {"edgegrid", "com", 2, 220},  {"cloudzone", "", 3, 90},
    {"nameforge", "com", 0, 80},  {"parklot", "com", 0, 70},    {"webstrand", "net", 4, 60},
    {"dnswave", "net", 0, 45},    {"hostglobe", "com", 4, 40},  {"sitebay", "org", 0, 30},
    {"registrarx", "net", 1, 30}, {"zonemaster", "com", 0, 25}, {"pixelhost", "net", 0, 20},
    {"hostnova", "com", 4, 18},   {"serverpark", "de", 0, 15},  {"namespot", "co", 0, 12},
    {"fastdns", "io", 0, 10},     {"lunahost", "com", 0, 8},    {"webcore", "info", 0, 6},
    {"dnsnest", "org", 4, 5},     {"hostkiwi", "nz", 0, 4},     {"orbitns", "biz", 0, 3}};
// Form 3 takes one host per entry, so its customers get four name servers spread over four TLDs.
constexpr std::string_view ROUTE_TLDS[] = {"com", "net", "org", "co.uk"};

// ---- the file --------------------------------------------------------------------------

enum class Style { Com, Czds };

class ZoneWriter {
public:
    // The 1 MiB reserve matches the flush mark in end_line(), so the buffer normally never
    // reallocates.
    ZoneWriter(std::FILE* out, Style style, std::string tld)
        : out_(out), style_(style), tld_(std::move(tld)) {
        buffer_.reserve(1 << 20);
    }

    // An owner below the apex (`relative` holds its labels, lower case), one record.
    void record(std::string_view relative, std::uint32_t ttl, std::string_view type,
                std::string_view data) {
        // Com style writes the owner, type and data upper-cased, with no TTL or class, so the last
        // $TTL line applies and the ttl argument is unused. Czds style writes absolute owner, TTL,
        // class, type and data, tab-separated.
        if (style_ == Style::Com) {
            append_upper(relative);
            buffer_ += ' ';
            append_upper(type);
            buffer_ += ' ';
            append_upper(data);
        } else {
            // Callers pass lower-case owners, types and data for this style, and nothing here
            // changes case.
            buffer_ += relative;
            buffer_ += '.';
            buffer_ += tld_;
            buffer_ += ".\t";
            buffer_ += std::to_string(ttl);
            buffer_ += "\tin\t";
            buffer_ += type;
            buffer_ += '\t';
            buffer_ += data;
        }
        end_line();
    }
    // A line written as it is.
    void raw(std::string_view line) {
        // Counted as a line even when empty, so blank lines and comments show in lines().
        buffer_ += line;
        end_line();
    }

    // A host name as record data: relative inside the zone (com style), else absolute.
    std::string host(std::string_view name) const {
        // The leading dot keeps a host ending in "xcom" from matching tld "com". With tld "com",
        // "ns1.hostdaddy.com" becomes NS1.HOSTDADDY once upper-cased, and "ns1.dnswave.net"
        // becomes "ns1.dnswave.net.".
        const std::string suffix = "." + tld_;
        if (style_ == Style::Com && name.size() > suffix.size() &&
            name.substr(name.size() - suffix.size()) == suffix) {
            return std::string(name.substr(0, name.size() - suffix.size()));
        }
        return std::string(name) + ".";
    }

    // Call this last: lines wait in the buffer until a flush, and bytes() counts only flushed
    // bytes.
    void finish() {
        flush();
        std::fflush(out_);
    }
    // Write errors surface through the stream's error flag, so check it after finish() has flushed
    // everything.
    bool failed() const { return std::ferror(out_) != 0; }
    std::uint64_t lines() const { return lines_; }
    std::uint64_t bytes() const { return bytes_; }
    Style style() const { return style_; }
    const std::string& tld() const { return tld_; }

private:
    void append_upper(std::string_view text) {
        // Upper-cases ASCII only. Digits, hyphens, dots and every other byte pass unchanged.
        for (char c : text) buffer_ += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    }
    void end_line() {
        buffer_ += '\n';
        ++lines_;
        // Flushes 512 bytes short of the reserve, so one more line of the lengths written here
        // fits without growing the buffer.
        if (buffer_.size() >= (1 << 20) - 512) flush();
    }
    void flush() {
        std::fwrite(buffer_.data(), 1, buffer_.size(), out_);
        // bytes_ grows only here, so it counts exactly what was handed to the stream.
        bytes_ += buffer_.size();
        buffer_.clear();
    }

    // The writer does not own this stream: main opens it and closes it.
    std::FILE* out_;
    Style style_;
    std::string tld_;
    std::string buffer_;
    // Counts the lines appended, whether flushed yet or not.
    std::uint64_t lines_ = 0;
    std::uint64_t bytes_ = 0;
};

std::string address4(Random& r) {
    static constexpr std::string_view NETS[] = {"192.0.2.", "198.51.100.", "203.0.113."};
    // One of the three IPv4 documentation networks, with a host from 1 to 254, so the .0 and .255
    // ends never appear.
    return std::string(NETS[r.below(3)]) + std::to_string(1 + r.below(254));
}

std::string address6(Random& r) {
    static constexpr char HEX[] = "0123456789abcdef";
    // Inside the 2001:db8:: documentation prefix, with one random four-digit group and a short
    // last group, such as "2001:db8:3fa0::7c".
    std::string s = "2001:db8:";
    for (int i = 0; i < 4; ++i) s += HEX[r.below(16)];
    s += "::";
    for (int i = 0; i < 2; ++i) s += HEX[r.below(16)];
    return s;
}

// The hosts of one provider for one customer, absolute, lower case, without the final dot.
std::vector<std::string> provider_hosts(const Provider& p, Random& r) {
    // The provider's own domain, such as "hostdaddy.com", under which forms 0, 1, 2 and 4 name
    // their hosts.
    const std::string domain = std::string(p.name) + "." + std::string(p.tld);
    std::vector<std::string> hosts;
    switch (p.form) {
        case 0:
            hosts = {"ns1." + domain, "ns2." + domain};
            // One customer in five also gets ns3. write_apex() glues ns1 to ns3 for these
            // providers.
            if (r.chance(20)) hosts.push_back("ns3." + domain);
            break;
        case 1: {
            // A consecutive pair among ns01 to ns80: pair 0 gives ns01 and ns02, pair 39 gives
            // ns79 and ns80, the 80 hosts that write_apex() glues.
            const std::uint32_t pair = r.below(40);
            char a[16], b[16];
            std::snprintf(a, sizeof a, "ns%02u", 2 * pair + 1);
            std::snprintf(b, sizeof b, "ns%02u", 2 * pair + 2);
            hosts = {a + ("." + domain), b + ("." + domain)};
            break;
        }
        case 2: {
            const std::uint32_t first = r.below(count_of(HOST_NAMES));
            // Adding 1 to 23 modulo 24 ensures the second name differs from the first; for
            // example, first 23 with step 1 gives 0.
            const std::uint32_t second =
                (first + 1 + r.below(count_of(HOST_NAMES) - 1)) % count_of(HOST_NAMES);
            hosts = {std::string(HOST_NAMES[first]) + ".ns." + domain,
                     std::string(HOST_NAMES[second]) + ".ns." + domain};
            break;
        }
        case 3:
            // One host per route TLD, such as "ns-1234.cloudzone-12.org", with independent draws
            // for the two numbers.
            for (std::string_view tld : ROUTE_TLDS) {
                hosts.push_back("ns-" + std::to_string(r.below(2048)) + "." + std::string(p.name) +
                                "-" + std::to_string(r.below(64)) + "." + std::string(tld));
            }
            break;
        default:
            // Form 4, and any other form value, gets dns1 and dns2.
            hosts = {"dns1." + domain, "dns2." + domain};
            break;
    }
    return hosts;
}

struct Options {
    // Without options, the program writes a million .com names in com style with seed 29 to
    // standard output.
    std::uint64_t names = 1'000'000;
    Style style = Style::Com;
    std::string tld = "com";
    std::uint64_t seed = 29;
    std::string output = "-";
};

// The zone's apex, and the DNS providers whose domains lie in the zone; the number
// of those domains.
std::uint64_t write_apex(ZoneWriter& z, Random& r, Seen& seen) {
    const std::string& tld = z.tld();
    // Com style writes a master-file header: a comment, $ORIGIN, a multi-line SOA, then the
    // thirteen apex NS records A to M and their glue.
    if (z.style() == Style::Com) {
        std::string upper;
        for (char c : tld) upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        z.raw("; The " + upper + " zone, as its registry publishes it.");
        z.raw("$ORIGIN " + upper + ".");
        z.raw("$TTL 900");
        z.raw("@ IN SOA A.GTLD-SERVERS.NET. NSTLD.VERISIGN-GRS.COM. (");
        z.raw("\t\t\t\t1765843200 ;serial");
        z.raw("\t\t\t\t1800 ;refresh every 30 min");
        z.raw("\t\t\t\t900 ;retry every 15 min");
        z.raw("\t\t\t\t604800 ;expire after a week");
        z.raw("\t\t\t\t86400 ;minimum of a day");
        z.raw("\t\t\t\t)");
        z.raw("$TTL 172800");
        for (char c = 'A'; c <= 'M'; ++c) z.raw(std::string(" NS ") + c + ".GTLD-SERVERS.NET.");
        z.raw("$TTL 86400");
        for (char c = 'A'; c <= 'M'; ++c) {
            // The apex hosts' addresses also come from the shared Random, so their draws come
            // before any name's.
            z.raw(std::string(1, c) + ".GTLD-SERVERS.NET. A " + address4(r));
            z.raw(std::string(1, c) + ".GTLD-SERVERS.NET. AAAA " + address6(r));
        }
        // This last $TTL gives 172800 to every delegation that follows, since com-style records
        // carry no TTL of their own.
        z.raw("$TTL 172800");
        z.raw("");
    } else {
        // Czds style needs no header: one absolute SOA line and the apex NS records.
        z.raw(tld +
              ".\t900\tin\tsoa\ta.gtld-servers.net. nstld.verisign-grs.com. 1765843200 "
              "1800 900 604800 86400");
        for (char c = 'a'; c <= 'm'; ++c) {
            z.raw(tld + ".\t172800\tin\tns\t" + std::string(1, c) + ".gtld-servers.net.");
        }
    }
    // The providers whose domain is in this zone: their delegation and their hosts'
    // glue (every host a customer may be given).
    std::uint64_t delegated = 0;
    // Provider domains under this TLD are delegated like customers and entered in seen first, so
    // no generated name can take their label.
    for (const Provider& p : PROVIDERS) {
        if (p.tld != tld) continue;
        const std::string label(p.name);
        seen.insert(label);
        ++delegated;
        std::vector<std::string> glue;
        // For forms 0, 1, 2 and 4, the glue covers every host provider_hosts() can give a
        // customer: ns1 to ns3, ns01 to ns80, each person's name under ns., or dns1 and dns2.
        switch (p.form) {
            case 0:
                glue = {"ns1", "ns2", "ns3"};
                break;
            case 1:
                for (int i = 1; i <= 80; ++i) {
                    char h[16];
                    std::snprintf(h, sizeof h, "ns%02d", i);
                    glue.emplace_back(h);
                }
                break;
            case 2:
                for (std::string_view n : HOST_NAMES) glue.push_back(std::string(n) + ".ns");
                break;
            default:
                glue = {"dns1", "dns2"};
                break;
        }
        // The provider's own delegation uses its first two glue hosts; for hostdaddy in .com these
        // are NS01 and NS02.
        for (std::size_t i = 0; i < 2; ++i) {
            z.record(label, 172800, "ns", z.host(glue[i] + "." + label + "." + tld));
        }
        for (const std::string& g : glue) {
            z.record(g + "." + label, 172800, "a", address4(r));
            // Each glue host gets an AAAA record one time in two.
            if (r.chance(50)) z.record(g + "." + label, 172800, "aaaa", address6(r));
        }
    }
    // main() adds this count to the names in the registrable figure it prints.
    return delegated;
}

void write_names(ZoneWriter& z, Random& r, Seen& seen, std::uint64_t count) {
    // The weights add up to 1091 for the list as shown.
    int total_weight = 0;
    for (const Provider& p : PROVIDERS) total_weight += p.weight;
    NameMaker maker(r);
    static constexpr char HEX[] = "0123456789ABCDEF";
    for (std::uint64_t i = 0; i < count; ++i) {
        std::string label;
        // The first eight candidates are tried as made. From the ninth attempt on, each candidate
        // carries the serial i, and the loop runs until seen accepts one, so each label is written
        // once.
        for (int attempt = 0;; ++attempt) {
            label = maker.make();
            if (attempt >= 8) label = NameMaker::numbered(std::move(label), i);
            if (seen.insert(label)) break;
        }
        // In com style only, 4 names in 100,000 are preceded by a blank line or a comment, with
        // even odds between the two.
        if (z.style() == Style::Com && r.chance(0.004)) {
            z.raw(r.chance(50) ? "" : "; records of " + label);
        }

        // Name servers: its own (with glue) or a provider's.
        if (r.chance(4)) {
            const int own = 2 + (r.chance(15) ? 1 : 0);
            for (int k = 1; k <= own; ++k) {
                // host() makes these relative in com style, such as NS1.CLOUDPAY.
                z.record(label, 172800, "ns",
                         z.host("ns" + std::to_string(k) + "." + label + "." + z.tld()));
            }
            for (int k = 1; k <= own; ++k) {
                const std::string owner = "ns" + std::to_string(k) + "." + label;
                z.record(owner, 172800, "a", address4(r));
                // Each of these hosts gets an A record, and 40 times in 100 an AAAA record too.
                if (r.chance(40)) z.record(owner, 172800, "aaaa", address6(r));
            }
        } else {
            // A weighted pick: pick 350 passes hostdaddy (350 - 300 = 50) and stops at edgegrid,
            // whose 220 exceeds 50, so hostdaddy takes about 300 in 1091 names.
            int pick = static_cast<int>(r.below(static_cast<std::uint32_t>(total_weight)));
            const Provider* p = PROVIDERS;
            while (pick >= p->weight) pick -= (p++)->weight;
            for (const std::string& h : provider_hosts(*p, r)) {
                z.record(label, 172800, "ns", z.host(h));
            }
        }
        // Signed names: one DS record, now and then two.
        if (r.chance(5)) {
            const int records = r.chance(10) ? 2 : 1;
            for (int k = 0; k < records; ++k) {
                // The DS data is a key tag from 1 to 65535, an algorithm field of 13 (70 in 100)
                // or 8, digest type 2, then 64 upper-case hex digits.
                std::string data = std::to_string(1 + r.below(65535));
                data += r.chance(70) ? " 13 2 " : " 8 2 ";
                for (int d = 0; d < 64; ++d) data += HEX[r.below(16)];
                if (z.style() == Style::Czds) {
                    // Lower-cases the hex letters for czds style; digits and spaces stay as they
                    // are.
                    for (char& c : data) c = static_cast<char>(c >= 'A' && c <= 'F' ? c + 32 : c);
                }
                z.record(label, 86400, "ds", data);
            }
        }
    }
}

// Prints the problem, if there is one, then the usage line, and exits with status 2. Help takes
// this path with no problem.
[[noreturn]] void usage(const char* program, const char* problem) {
    if (problem) std::fprintf(stderr, "%s: %s\n", program, problem);
    std::fprintf(stderr,
                 "usage: %s [--names N] [--style com|czds] [--tld TLD] [--seed S] "
                 "[--output FILE|-]\n",
                 program);
    std::exit(2);
}

std::uint64_t whole_number(const char* program, const char* text) {
    char* end = nullptr;
    errno = 0;
    // Base 10 only. errno is cleared first so that a stale value is not taken for overflow.
    const unsigned long long v = std::strtoull(text, &end, 10);
    // Rejects overflow, an empty number, trailing text and a leading minus, which strtoull would
    // otherwise accept and wrap to a huge value.
    if (errno != 0 || end == text || *end != '\0' || text[0] == '-') {
        usage(program, "expected a whole number");
    }
    return v;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    // Every option takes exactly one following value; only -h and --help stand alone.
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "-h" || a == "--help") usage(argv[0], nullptr);
        if (i + 1 >= argc) usage(argv[0], "every option takes a value");
        const char* v = argv[++i];
        if (a == "--names") {
            o.names = whole_number(argv[0], v);
        } else if (a == "--seed") {
            o.seed = whole_number(argv[0], v);
        } else if (a == "--style") {
            if (std::string_view(v) == "com") {
                o.style = Style::Com;
            } else if (std::string_view(v) == "czds") {
                o.style = Style::Czds;
            } else {
                usage(argv[0], "--style is com or czds");
            }
        } else if (a == "--tld") {
            o.tld = v;
            // The TLD is lower-cased and limited to one label of letters, digits and hyphens, as
            // it goes into $ORIGIN and into every czds owner.
            for (char& c : o.tld) {
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
                if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) {
                    usage(argv[0], "--tld is one label of letters, digits and hyphens");
                }
            }
            // Checked after the loop, since an empty value passes the character check.
            if (o.tld.empty()) usage(argv[0], "--tld is empty");
        } else if (a == "--output") {
            o.output = v;
        } else {
            usage(argv[0], "unknown option");
        }
    }

    std::FILE* out = stdout;
    // "-" means standard output, which is never closed here.
    if (o.output != "-") {
        // Binary mode writes the "\n" line ends unchanged.
        out = std::fopen(o.output.c_str(), "wb");
        if (!out) {
            std::fprintf(stderr, "%s: cannot write '%s': %s\n", argv[0], o.output.c_str(),
                         std::strerror(errno));
            return 1;
        }
    }

    Random r(o.seed);
    // The 1024 extra expected entries leave room for the provider labels that write_apex()
    // inserts.
    Seen seen(o.names + 1024);
    ZoneWriter zone(out, o.style, o.tld);
    // The apex goes first: it enters the provider labels in seen and draws from r before any name,
    // and both orders shape the output.
    const std::uint64_t providers = write_apex(zone, r, seen);
    write_names(zone, r, seen, o.names);
    // Flushes the buffer before the error check, since failed() reflects only writes already made.
    zone.finish();
    // fclose can report a write error that shows up only on close; standard output is left open.
    if (zone.failed() || (out != stdout && std::fclose(out) != 0)) {
        std::fprintf(stderr, "%s: writing the zone failed: %s\n", argv[0], std::strerror(errno));
        return 1;
    }
    // The summary goes to standard error, so it never mixes with a zone written to standard
    // output.
    std::fprintf(stderr, "names=%llu registrable=%llu lines=%llu bytes=%llu style=%s seed=%llu\n",
                 static_cast<unsigned long long>(o.names),
                 static_cast<unsigned long long>(o.names + providers),
                 static_cast<unsigned long long>(zone.lines()),
                 static_cast<unsigned long long>(zone.bytes()),
                 o.style == Style::Com ? "com" : "czds", static_cast<unsigned long long>(o.seed));
    return 0;
}
