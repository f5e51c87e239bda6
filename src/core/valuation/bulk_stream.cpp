/*
 * Appraises a stream of names in parallel and ranks them without holding every row in memory. The
 * calling thread reads batches into a ring of slots and worker threads score each slot. Whichever
 * worker finds the next slot in list order finished becomes the single merger: it drops repeats
 * through a fingerprint set, counts refusals and filters by minimum score. Rows that pass go to a
 * bounded heap for the top list and, when every row is wanted, to a store that keeps names by
 * score bucket, either in memory or in a temporary file. Full scores are computed again when rows
 * are handed out, since only a total or a bucket is kept.
 */
#include "core/valuation/bulk_stream.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <random>
#include <stdexcept>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "core/foundation/platform/platform.hpp"

namespace domain_quorvel::valuation {
namespace {

namespace fs = std::filesystem;

// Totals have one decimal between 0 and 100: bucket 0 holds 100.0, bucket 1000
// holds 0.0, and refused entries come last in a bucket of their own.
constexpr std::size_t SCORED_BUCKETS = 1001;
// The refused bucket comes after every scored one, so refused entries rank last; its value still
// fits the 16-bit bucket field of a record.
constexpr std::uint16_t REFUSED_BUCKET = SCORED_BUCKETS;
constexpr std::size_t BUCKETS = SCORED_BUCKETS + 1;

// Example: a total of 87.34 gives 873.4 tenths, rounded to 873, so bucket 127. Totals above 100 or
// below 0 are clamped into buckets 0 and 1000, and lower buckets rank first.
std::uint16_t bucket_of(double total) {
    const double tenths = std::clamp(std::round(total * 10), 0.0, 1000.0);
    return static_cast<std::uint16_t>(1000 - static_cast<int>(tenths));
}

// The names already seen, as 64-bit fingerprints of the normalised name in an
// open-addressing table: about 12 bytes per different name. Two different names
// with the same fingerprint would make the second count as a repeat; with 64
// bits that takes billions of names to become remotely likely, and we accept it.
class FingerprintSet {
public:
    // Starts with 65536 slots; the size stays a power of two so that masking can replace a modulo.
    FingerprintSet() : slots_(1u << 16, 0) {}

    // True when `fingerprint` was not in the set.
    bool insert(std::uint64_t fingerprint) {
        if (fingerprint == 0) fingerprint = 1;  // 0 marks a free slot
        // Grows before the table passes 70% full: with 65536 slots the check trips once 45875
        // fingerprints are held, since 45876*10 exceeds 65536*7. The check runs before the probe,
        // so a repeat can also trigger it.
        if ((count_ + 1) * 10 > slots_.size() * 7) grow();
        const std::size_t mask = slots_.size() - 1;
        // Linear probing from the mixed start slot; the load limit leaves free slots, so the loop
        // ends.
        for (std::size_t i = spread(fingerprint) & mask;; i = (i + 1) & mask) {
            if (slots_[i] == fingerprint) return false;
            if (slots_[i] == 0) {
                slots_[i] = fingerprint;
                ++count_;
                return true;
            }
        }
    }

    // Fetches the slot `fingerprint` will probe first, ahead of its insert: the
    // table is far larger than the caches, and this wait is most of the merge's.
    void prefetch(std::uint64_t fingerprint) const {
#if defined(__GNUC__)
        __builtin_prefetch(
            &slots_[spread(fingerprint == 0 ? 1 : fingerprint) & (slots_.size() - 1)]);
#else
        (void)fingerprint;
#endif
    }

private:
    // Mixes the high bits into the low ones, since only the low bits pick the slot.
    static std::size_t spread(std::uint64_t h) {
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
        return static_cast<std::size_t>(h);
    }
    // Doubles the table: a zeroed vector twice the size is swapped in and each held fingerprint is
    // probed into it again. Held fingerprints are all different, so only a free slot is looked
    // for.
    void grow() {
        std::vector<std::uint64_t> old(slots_.size() * 2, 0);
        old.swap(slots_);
        const std::size_t mask = slots_.size() - 1;
        for (std::uint64_t f : old) {
            if (f == 0) continue;
            std::size_t i = spread(f) & mask;
            while (slots_[i] != 0) i = (i + 1) & mask;
            slots_[i] = f;
        }
    }

    std::vector<std::uint64_t> slots_;
    std::size_t count_ = 0;
};

// A refused entry as one blob: the text's length, the text, the error.
std::string refused_blob(const AppraisalResult& row) {
    // The first four bytes hold the domain's length in native byte order; Store::row reads them
    // back to split the domain from the error.
    std::string blob(4, '\0');
    const auto n = static_cast<std::uint32_t>(row.domain.size());
    std::memcpy(blob.data(), &n, 4);
    blob += row.domain;
    blob += row.error;
    return blob;
}

}  // namespace

// ---- Every row, ranked -------------------------------------------------------------

struct RankedRows::Store {
    // Where one blob lies in the arena, and its bucket.
    struct Rec {
        std::uint64_t offset;
        std::uint32_t size;
        std::uint16_t bucket;
    };

    DomainEstimator estimator;
    // How many rows may be held in memory before the store spills, and later how many ranks one
    // pass over the file collects.
    std::size_t memory_rows = 1;
    fs::path folder;
    // Rows per bucket; replay turns these into the first rank of each bucket.
    std::array<std::uint64_t, BUCKETS> counts{};
    std::size_t rows = 0;
    // Rows in memory, in list order.
    std::string arena;
    std::vector<Rec> recs;
    // Rows in the temporary file: records (bucket, size, bytes) in list order.
    fs::path spill_path;
    // Open for writing and reading back; its name is removed as soon as it is
    // made (where the system allows), so that nothing is left behind on disk
    // should the program be killed.
    mutable std::FILE* spill = nullptr;
    // Records not yet written to the spill file; they are written at 1 MiB and by finish.
    std::string pending;

    ~Store() {
        if (spill) std::fclose(spill);
#ifdef _WIN32
        // An open file keeps its name there: it goes once closed.
        if (!spill_path.empty()) {
            std::error_code ec;
            fs::remove(spill_path, ec);
        }
#endif
    }

    // Throws with the spill file's path and the system message for `error`.
    [[noreturn]] void fail(std::string_view what, int error) const {
        throw std::runtime_error(fmt::format("Cannot {} the temporary file '{}': {}", what,
                                             platform::path_text(spill_path),
                                             std::generic_category().message(error)));
    }

    // Every row is counted by bucket first. Once the memory budget is reached or spilling has
    // begun, each later row goes to the file and never back to the arena.
    void add(std::uint16_t bucket, std::string_view blob) {
        ++counts[bucket];
        ++rows;
        if (spill_path.empty() && recs.size() < memory_rows) {
            recs.push_back({arena.size(), static_cast<std::uint32_t>(blob.size()), bucket});
            arena.append(blob);
            return;
        }
        if (spill_path.empty()) start_spill();
        append_record(bucket, blob);
        if (pending.size() >= (1u << 20)) flush();
    }

    // A six-byte head (2 bytes of bucket, then 4 of size, in native byte order) followed by the
    // blob; replay reads this layout.
    void append_record(std::uint16_t bucket, std::string_view blob) {
        char head[6];
        const auto n = static_cast<std::uint32_t>(blob.size());
        std::memcpy(head, &bucket, 2);
        std::memcpy(head + 2, &n, 4);
        pending.append(head, sizeof head);
        pending.append(blob);
    }

    void start_spill() {
        // The folder asked for, else the system's temporary folder.
        std::error_code ec;
        std::vector<fs::path> dirs;
        if (!folder.empty()) dirs.push_back(folder);
        dirs.push_back(fs::temp_directory_path(ec));
        std::random_device random;
        int error = 0;
        for (const fs::path& dir : dirs) {
            // Up to 100 random names per folder, created in exclusive mode "x" so that an existing
            // file is never reused. Only a name clash (EEXIST) retries; any other error moves on
            // to the next folder.
            for (int attempt = 0; attempt < 100 && !spill; ++attempt) {
                spill_path =
                    dir / fmt::format(".bulk_appraisal_{:08x}{:08x}.rows", random(), random());
                spill = std::fopen(spill_path.c_str(), "w+bx");
                error = errno;
                if (!spill && error != EEXIST) break;
            }
            if (spill) break;
        }
        if (spill) {
#ifndef _WIN32
            fs::remove(spill_path, ec);
#endif
        }
        if (!spill) {
            // The message names the last folder tried and the last errno.
            spill_path.clear();
            throw std::runtime_error(fmt::format("Cannot create a temporary file in '{}': {}",
                                                 platform::path_text(dirs.back()),
                                                 std::generic_category().message(error)));
        }
        // The rows held so far are written first, so the file keeps list order; the memory rows
        // are then dropped.
        for (const Rec& r : recs) {
            append_record(r.bucket, std::string_view(arena).substr(r.offset, r.size));
            if (pending.size() >= (1u << 20)) flush();
        }
        recs = {};
        arena = {};
    }

    void flush() {
        if (pending.empty()) return;
        if (std::fwrite(pending.data(), 1, pending.size(), spill) != pending.size()) {
            fail("write", errno);
        }
        pending.clear();
    }

    // Must run before rows are read back, because replay reads only the file and not `pending`. A
    // store that never spilled has nothing to do.
    void finish() {
        if (!spill) return;
        flush();
        if (std::fflush(spill) != 0) fail("write", errno);
        pending = {};
    }

    // Turns a stored record back into a row. A refused blob is split by its length prefix; a
    // scored name is scored again here, since only its bucket was stored, and a scoring failure
    // becomes the row's error.
    AppraisalResult row(std::uint16_t bucket, std::string_view blob) const {
        AppraisalResult r;
        if (bucket == REFUSED_BUCKET) {
            std::uint32_t n = 0;
            std::memcpy(&n, blob.data(), 4);
            r.domain = blob.substr(4, n);
            r.error = blob.substr(4 + n);
            return r;
        }
        r.domain = blob;
        try {
            r.score = estimator.score_domain(r.domain);
        } catch (const std::exception& e) {
            r.error = e.what();
        }
        return r;
    }

    // The rows whose rank lies in [first, last), read from the file in one pass.
    void replay(std::size_t first, std::size_t last,
                const std::function<void(const AppraisalResult&)>& out) const {
        // Prefix sums of the bucket counts: with counts 2, 0 and 3 in buckets 0 to 2, their first
        // ranks are 0, 2 and 2, and bucket 3 starts at 5.
        std::array<std::uint64_t, BUCKETS> next{};  // rank of the bucket's next row
        std::uint64_t at = 0;
        for (std::size_t b = 0; b < BUCKETS; ++b) {
            next[b] = at;
            at += counts[b];
        }
        std::string held;
        // Rows of this stretch are copied into `held` as they are met in the file, placed by rank,
        // then emitted in rank order.
        std::vector<Rec> slots(last - first, Rec{0, 0, 0});
        std::FILE* in = spill;
        // Clears the end-of-file flag left by a previous pass before rewinding.
        std::clearerr(in);
        if (std::fseek(in, 0, SEEK_SET) != 0) fail("read", errno);
        std::string buffer(1u << 16, '\0');
        std::size_t begin = 0, end = 0;
        bool eof = false;
        // Makes at least n unread bytes available: it moves the unread tail to the front, enlarges
        // the buffer for a record longer than 64 KiB, and returns false when the file ends first.
        auto need = [&](std::size_t n) {
            if (end - begin >= n) return true;
            std::memmove(buffer.data(), buffer.data() + begin, end - begin);
            end -= begin;
            begin = 0;
            if (buffer.size() < n) buffer.resize(n);
            while (!eof && end < n) {
                const std::size_t got = std::fread(buffer.data() + end, 1, buffer.size() - end, in);
                end += got;
                if (got == 0) eof = true;
            }
            return end >= n;
        };
        while (need(6)) {
            std::uint16_t bucket = 0;
            std::uint32_t size = 0;
            std::memcpy(&bucket, buffer.data() + begin, 2);
            std::memcpy(&size, buffer.data() + begin + 2, 4);
            begin += 6;
            // A record cut short stops the read with bytes left over, which the check below
            // reports as EIO.
            if (bucket >= BUCKETS || !need(size)) break;
            // Records of one bucket appear in list order, so counting them off keeps equal totals
            // in list order, as the in-memory sort does.
            const std::uint64_t rank = next[bucket]++;
            if (rank >= first && rank < last) {
                slots[rank - first] = {held.size(), size, bucket};
                held.append(buffer.data() + begin, size);
            }
            begin += size;
        }
        // Leftover bytes mean the file ended inside a record.
        if (std::ferror(in) != 0 || begin != end) fail("read", EIO);
        for (const Rec& r : slots)
            out(row(r.bucket, std::string_view(held).substr(r.offset, r.size)));
    }
};

RankedRows::RankedRows(std::unique_ptr<Store> store) : store_(std::move(store)) {}
RankedRows::~RankedRows() = default;

std::size_t RankedRows::size() const { return store_->rows; }
// The open handle tells the two modes apart, because the path stays set after its name is removed.
bool RankedRows::in_memory() const { return store_->spill == nullptr; }

void RankedRows::for_each(const std::function<void(const AppraisalResult&)>& row) const {
    const Store& s = *store_;
    if (in_memory()) {
        // A counting sort by bucket keeps list order within each.
        std::array<std::size_t, BUCKETS + 1> start{};
        for (const auto& r : s.recs) ++start[r.bucket + 1];
        for (std::size_t b = 0; b < BUCKETS; ++b) start[b + 1] += start[b];
        std::vector<std::uint32_t> order(s.recs.size());
        for (std::size_t i = 0; i < s.recs.size(); ++i) {
            order[start[s.recs[i].bucket]++] = static_cast<std::uint32_t>(i);
        }
        for (std::uint32_t i : order) {
            const auto& r = s.recs[i];
            row(s.row(r.bucket, std::string_view(s.arena).substr(r.offset, r.size)));
        }
        return;
    }
    // As many passes over the file as the budget needs, each taking the rows of
    // the next stretch of ranks.
    const std::size_t step = std::max<std::size_t>(1, s.memory_rows);
    for (std::size_t first = 0; first < s.rows; first += step) {
        s.replay(first, std::min(s.rows, first + step), row);
    }
}

class RankedRowsBuilder {
public:
    // Wraps a finished store in a shared RankedRows, so that the result and its exports can share
    // it.
    static std::shared_ptr<RankedRows> make(std::unique_ptr<RankedRows::Store> store) {
        return std::shared_ptr<RankedRows>(new RankedRows(std::move(store)));
    }
};

// ---- The pipeline ------------------------------------------------------------------

namespace {

// One entry as a scoring thread leaves it for the merge.
struct Item {
    // The name's std::hash value, which the merge uses to find repeats.
    std::uint64_t fingerprint = 0;
    // Only the total is kept; full scores are computed again when rows are read.
    double total = 0;
    std::uint32_t offset = 0;  // of the name in Slot::names, or the index in Slot::refused
    std::uint32_t size = 0;
    bool refused = false;
};

// A ring entry goes from Free to Filled by the reader, to Done after scoring, and back to Free
// once merged; the reader and the merge step through the ring in seq order.
struct Slot {
    enum class State { Free, Filled, Done };
    State state = State::Free;
    // The batch's position in the list; the slot's index is seq modulo the ring size.
    std::uint64_t seq = 0;
    name_input::EntryBatch batch;
    std::vector<Item> items;
    std::string names;
    std::vector<name_input::RefusedLine> refused;
};

// A top-list entry; seq is its order among first-seen names and breaks ties.
struct Kept {
    double total;
    std::uint64_t seq;
    std::string name;
};

// Better rows first: higher total, then earlier in the list.
bool better(const Kept& a, const Kept& b) {
    return a.total > b.total || (a.total == b.total && a.seq < b.seq);
}

class Pipeline {
public:
    Pipeline(name_input::NameStream& stream, const StreamAppraisalOptions& options,
             DomainEstimator estimator)
        : stream_(stream), options_(options), estimator_(estimator) {
        // Zero threads means one per hardware thread, and at least one.
        const unsigned threads = options.threads > 0
                                     ? options.threads
                                     : std::max(1u, std::thread::hardware_concurrency());
        workers_count_ = threads;
        // Two slots per thread plus two let the reader fill ahead while other slots are scored or
        // wait to merge; the ring size caps the batches held at once.
        slots_ = std::vector<Slot>(2 * threads + 2);
        // Every row is stored when asked for, or when no top list is wanted, so that
        // export_rows_of has rows to hand out.
        if (options.keep_all || options.top == 0) {
            store_ = std::make_unique<RankedRows::Store>();
            store_->estimator = estimator;
            store_->memory_rows = std::max<std::size_t>(1, options.memory_rows);
            store_->folder = options.spill_folder;
        }
    }

    // Workers start first and the calling thread reads until the stream ends, is stopped or fails.
    // A failure is rethrown only after every worker has joined; otherwise the result is built.
    StreamAppraisal run() {
        std::vector<std::thread> workers;
        for (unsigned i = 0; i < workers_count_; ++i) workers.emplace_back([this] { work(); });
        read();
        for (auto& t : workers) t.join();
        if (failure_) std::rethrow_exception(failure_);
        return finish();
    }

private:
    // The calling thread: fills free slots, in order, from the stream.
    void read() {
        // options_.clock, when set, replaces the steady clock.
        const auto now = [this] {
            return options_.clock ? options_.clock() : std::chrono::steady_clock::now();
        };
        auto last_report = now();
        bool reported = false;
        try {
            for (std::uint64_t seq = 0;; ++seq) {
                if (options_.stop.stop_requested()) {
                    result_.stopped = true;
                    break;
                }
                // The reader waits until the slot for this seq has been merged and freed, which
                // caps how far reading runs ahead of the merge.
                Slot& slot = slots_[seq % slots_.size()];
                {
                    std::unique_lock lock(mutex_);
                    slot_freed_.wait(lock,
                                     [&] { return slot.state == Slot::State::Free || failure_; });
                    if (failure_) break;
                }
                // The batch is filled outside the lock, since no worker touches a Free slot.
                if (!stream_.next(slot.batch, options_.batch_entries)) break;
                {
                    std::lock_guard lock(mutex_);
                    slot.seq = seq;
                    slot.state = Slot::State::Filled;
                    filled_ = seq + 1;
                }
                work_ready_.notify_one();
                if (options_.progress) {
                    const auto t = now();
                    // The first batch always reports; later ones report only once the interval has
                    // passed.
                    if (!reported || t - last_report >= options_.progress_interval) {
                        options_.progress(progress());
                        last_report = t;
                        reported = true;
                    }
                }
            }
        } catch (...) {
            // A read error is recorded like a worker failure, and reading ends.
            std::lock_guard lock(mutex_);
            if (!failure_) failure_ = std::current_exception();
        }
        {
            std::lock_guard lock(mutex_);
            // Lets idle workers see that no more slots will be filled, so that they return.
            reading_done_ = true;
        }
        work_ready_.notify_all();
    }

    StreamProgress progress() const {
        return {stream_.bytes_read(), stream_.size(), stream_.lines_read(),
                names_.load(std::memory_order_relaxed)};
    }

    void work() {
        for (;;) {
            std::uint64_t seq = 0;
            {
                std::unique_lock lock(mutex_);
                // Wakes for a filled slot not yet taken, for the end of reading or for a failure.
                // After reading is done, workers still take the filled slots before returning.
                work_ready_.wait(
                    lock, [&] { return next_to_score_ < filled_ || reading_done_ || failure_; });
                if (failure_ || next_to_score_ >= filled_) return;
                seq = next_to_score_++;
            }
            Slot& slot = slots_[seq % slots_.size()];
            try {
                score(slot);
            } catch (...) {
                fail();
                return;
            }
            // Whoever marks a slot Done becomes the merger unless one is already running; a
            // running merger checks each state under the lock, so it will find this slot.
            std::unique_lock lock(mutex_);
            slot.state = Slot::State::Done;
            if (merging_) continue;
            merging_ = true;
            // Merges consecutive Done slots in seq order and unlocks during each merge so others
            // keep scoring. Only one thread merges at a time, so seen_, heap_, store_ and result_
            // need no lock.
            for (;;) {
                Slot& next = slots_[next_to_merge_ % slots_.size()];
                if (failure_ || next.state != Slot::State::Done) break;
                lock.unlock();
                try {
                    merge(next);
                } catch (...) {
                    lock.lock();
                    merging_ = false;
                    lock.unlock();
                    fail();
                    return;
                }
                lock.lock();
                // Freeing the slot lets the reader fill it again.
                next.state = Slot::State::Free;
                ++next_to_merge_;
                slot_freed_.notify_all();
            }
            merging_ = false;
        }
    }

    // Keeps only the first exception and wakes both waits so that every thread can stop.
    void fail() {
        {
            std::lock_guard lock(mutex_);
            if (!failure_) failure_ = std::current_exception();
        }
        work_ready_.notify_all();
        slot_freed_.notify_all();
    }

    // A scoring thread's part: every entry checked, fingerprinted and scored.
    void score(Slot& slot) const {
        // The slot's buffers are reused from its previous batch.
        slot.items.clear();
        slot.names.clear();
        slot.refused.clear();
        const std::hash<std::string_view> hash;
        const auto& batch = slot.batch;
        for (std::size_t i = 0; i < batch.size(); ++i) {
            const auto& entry = batch.entry(i);
            name_input::EntryName found =
                name_input::entry_name(batch.text(i), entry.line, entry.too_long);
            Item item;
            if (found.refused) {
                item.refused = true;
                item.offset = static_cast<std::uint32_t>(slot.refused.size());
                slot.refused.push_back(std::move(*found.refused));
            } else {
                item.fingerprint = hash(found.name);
                try {
                    item.total = estimator_.score_domain(found.name).total_score;
                } catch (const std::exception&) {
                    item.total = 0;  // a failed name counts as 0; its row says why
                }
                item.offset = static_cast<std::uint32_t>(slot.names.size());
                item.size = static_cast<std::uint32_t>(found.name.size());
                // Names are packed one after another; offset and size find each one again.
                slot.names += found.name;
            }
            slot.items.push_back(item);
        }
    }

    // The merge, one slot at a time in list order: repeats, refusals, ranking.
    void merge(const Slot& slot) {
        // Fetches the slot for the fingerprint eight items ahead, so that its memory is ready when
        // that item arrives.
        constexpr std::size_t AHEAD = 8;
        for (std::size_t k = 0; k < slot.items.size(); ++k) {
            if (k + AHEAD < slot.items.size()) seen_.prefetch(slot.items[k + AHEAD].fingerprint);
            const Item& item = slot.items[k];
            if (item.refused) {
                ++result_.refused_count;
                // Only the first refused_kept refusals are listed; beyond that, a row is built
                // only for the store.
                const bool listed = result_.refused.size() < options_.refused_kept;
                if (!listed && !store_) continue;
                AppraisalResult row = BulkAppraiser::refused_result(slot.refused[item.offset]);
                if (store_) store_->add(REFUSED_BUCKET, refused_blob(row));
                if (listed) result_.refused.push_back(std::move(row));
                continue;
            }
            // Repeats are checked after refusals, so refused entries are never fingerprinted, and
            // only the first occurrence in list order goes on.
            if (!seen_.insert(item.fingerprint)) {
                ++result_.repeats;
                continue;
            }
            const std::string_view name =
                std::string_view(slot.names).substr(item.offset, item.size);
            // seq counts first-seen names, including those later dropped for min_score, and breaks
            // ties in the top list.
            const std::uint64_t seq = result_.scored++;
            // Published for progress reports, which the reader thread reads.
            names_.store(result_.scored, std::memory_order_relaxed);
            // on_name sees every first-seen name, before the min_score filter.
            if (options_.on_name) options_.on_name(name);
            if (item.total < options_.min_score) {
                ++result_.below_min_score;
                continue;
            }
            // A name whose scoring failed carries total 0 and lands in bucket 1000, unless
            // min_score removes it.
            if (store_) store_->add(bucket_of(item.total), name);
            if (options_.top > 0) keep(item.total, seq, name);
        }
    }

    // The bounded heap of the best rows; its front is the worst kept. A later
    // name never beats an equal total, so only a higher one replaces the front.
    void keep(double total, std::uint64_t seq, std::string_view name) {
        // Example with top = 3 holding totals 90, 80 and 70: a later 70 is ignored, while a 75
        // pops the 70 and takes over its entry, reusing its string.
        if (heap_.size() < options_.top) {
            heap_.push_back({total, seq, std::string(name)});
            std::push_heap(heap_.begin(), heap_.end(), better);
            return;
        }
        if (!(total > heap_.front().total)) return;
        std::pop_heap(heap_.begin(), heap_.end(), better);
        Kept& slot = heap_.back();
        slot.total = total;
        slot.seq = seq;
        slot.name.assign(name);
        std::push_heap(heap_.begin(), heap_.end(), better);
    }

    StreamAppraisal finish() {
        if (options_.progress) options_.progress(progress());
        // sort_heap with `better` as the order leaves the best row first.
        std::sort_heap(heap_.begin(), heap_.end(), better);
        result_.best.reserve(heap_.size());
        for (auto& kept : heap_) {
            AppraisalResult& r = result_.best.emplace_back();
            r.domain = std::move(kept.name);
            try {
                // The kept names are scored again in full, since the heap held only their totals.
                r.score = estimator_.score_domain(r.domain);
            } catch (const std::exception& e) {
                r.error = e.what();
            }
        }
        heap_ = {};
        if (store_) {
            store_->finish();
            result_.all = RankedRowsBuilder::make(std::move(store_));
        }
        result_.lines = stream_.lines_read();
        result_.records_skipped = stream_.records_skipped();
        // The format is reported only when some input was seen.
        if (result_.lines > 0 || filled_ > 0) result_.format = stream_.format();
        return std::move(result_);
    }

    name_input::NameStream& stream_;
    const StreamAppraisalOptions& options_;
    DomainEstimator estimator_;
    unsigned workers_count_ = 1;

    std::mutex mutex_;
    std::condition_variable work_ready_;
    std::condition_variable slot_freed_;
    std::vector<Slot> slots_;
    std::uint64_t filled_ = 0;
    std::uint64_t next_to_score_ = 0;
    std::uint64_t next_to_merge_ = 0;
    bool reading_done_ = false;
    bool merging_ = false;
    std::exception_ptr failure_;

    // Touched by the merge alone.
    FingerprintSet seen_;
    std::vector<Kept> heap_;
    std::unique_ptr<RankedRows::Store> store_;
    StreamAppraisal result_;
    std::atomic<std::uint64_t> names_{0};
};

}  // namespace

// Needs found.all, which is set only when every row was stored. Scored rows rank before refused
// ones, so the first row is a scored name whenever any scored name was stored.
BulkAppraiser::ExportRows export_rows_of(const StreamAppraisal& found) {
    BulkAppraiser::ExportRows rows;
    const std::size_t scored = found.scored - found.below_min_score;
    rows.count = found.all->size();
    rows.first_scored = scored > 0;
    rows.any_scored = scored > 0;
    rows.any_failed = found.refused_count > 0;
    // The lambda holds its own reference to the rows, keeping them alive as long as the
    // ExportRows.
    rows.for_each = [all = found.all](const std::function<void(const AppraisalResult&)>& row) {
        all->for_each(row);
    };
    return rows;
}

// The pipeline holds the options by reference and uses them only within this call.
StreamAppraisal appraise_stream(name_input::NameStream& stream,
                                const StreamAppraisalOptions& options, DomainEstimator estimator) {
    return Pipeline(stream, options, estimator).run();
}

}  // namespace domain_quorvel::valuation
