#include "core/valuation/bulk_stream.hpp"

#include <gtest/gtest.h>

#include <random>

#include "support/test_support.hpp"

namespace fs = std::filesystem;
namespace name_input = domain_quorvel::name_input;
using domain_quorvel::CancelSource;
using domain_quorvel::valuation::AppraisalResult;
using domain_quorvel::valuation::appraise_stream;
using domain_quorvel::valuation::BulkAppraiser;
using domain_quorvel::valuation::StreamAppraisal;
using domain_quorvel::valuation::StreamAppraisalOptions;
using domain_quorvel::valuation::StreamProgress;
using dq_test::read_file;
using dq_test::TempDir;

namespace {

// A list with many equal totals (short labels of few letters), repeats in other
// spellings, and lines that are no domain name.
std::string mixed_list() {
    std::mt19937 random(29);
    const std::string letters = "abeko";
    const std::vector<std::string> tlds = {".com", ".io", ".ai", ".xyz", ""};
    std::string text;
    for (int i = 0; i < 1500; ++i) {
        if (i % 97 == 5) {
            text += "not a name " + std::to_string(i) + "\n";
            continue;
        }
        std::string label;
        for (int k = 1 + static_cast<int>(random() % 5); k > 0; --k) {
            label += letters[random() % letters.size()];
        }
        if (i % 7 == 0)
            label[0] = static_cast<char>(label[0] - 'a' + 'A');  // a repeat, spelt otherwise
        text += label + tlds[random() % tlds.size()] + "\n";
    }
    return text;
}

// What appraise_batch and the import make of the same list: scored rows best
// first, then the refused lines.
std::vector<AppraisalResult> expected_rows(const std::string& text,
                                           std::size_t* repeats = nullptr) {
    const auto list = name_input::read_list_text(text, name_input::ListFile::Csv, "-");
    auto rows = BulkAppraiser().appraise_batch(list.names);
    for (const auto& r : list.refused) rows.push_back(BulkAppraiser::refused_result(r));
    if (repeats) *repeats = list.repeats;
    return rows;
}

StreamAppraisal appraise_text(const std::string& text, StreamAppraisalOptions options) {
    auto stream = name_input::NameStream::from_text(text, "-");
    return appraise_stream(stream, options);
}

// "domain total" or "domain !error" per row.
std::vector<std::string> described(const std::vector<AppraisalResult>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) {
        out.push_back(r.domain +
                      (r.score ? " " + std::to_string(r.score->total_score) : " !" + r.error));
    }
    return out;
}

std::vector<AppraisalResult> every_row(const StreamAppraisal& found) {
    std::vector<AppraisalResult> rows;
    found.all->for_each([&](const AppraisalResult& r) { rows.push_back(r); });
    return rows;
}

}  // namespace

TEST(StreamAppraisal, RanksAsTheWholeListAppraisalDoesOnAnyThreadCount) {
    const std::string text = mixed_list();
    std::size_t repeats = 0;
    const auto expected = described(expected_rows(text, &repeats));
    const std::size_t refused = 16;  // lines 6, 103, ... every 97th
    ASSERT_GT(repeats, 100u);

    for (unsigned threads : {1u, 3u}) {
        SCOPED_TRACE(threads);
        // Every row, with entries read a few at a time so that the threads overtake each other.
        const auto all = appraise_text(text, {.top = 0, .threads = threads, .batch_entries = 7});
        EXPECT_EQ(described(every_row(all)), expected);
        EXPECT_TRUE(all.best.empty());
        EXPECT_EQ(all.repeats, repeats);
        EXPECT_EQ(all.refused_count, refused);
        EXPECT_EQ(all.scored + refused, expected.size());
        EXPECT_EQ(all.rows(), expected.size());
        EXPECT_FALSE(all.stopped);

        // The bounded heap: every cut, including ones inside a run of equal totals.
        const std::size_t scored = expected.size() - refused;
        for (std::size_t top :
             {std::size_t{1}, std::size_t{37}, std::size_t{200}, scored, scored + 5}) {
            SCOPED_TRACE(top);
            const auto found =
                appraise_text(text, {.top = top, .threads = threads, .batch_entries = 7});
            const std::size_t kept = std::min(top, scored);
            EXPECT_EQ(described(found.best),
                      std::vector<std::string>(expected.begin(), expected.begin() + kept));
            EXPECT_FALSE(found.all);
        }
    }
}

TEST(StreamAppraisal, MinimumScoreAndRefusedCapCountWhatTheyDoNotKeep) {
    const std::string text = mixed_list();
    const auto expected = expected_rows(text);
    const auto found = appraise_text(
        text, {.top = 0, .min_score = 50, .keep_all = true, .refused_kept = 4, .threads = 2});

    std::vector<std::string> at_least_50;
    std::size_t under = 0;
    for (const auto& r : expected) {
        if (r.score && r.score->total_score < 50) ++under;
        if (!r.score || r.score->total_score >= 50) at_least_50.push_back(r.domain);
    }
    ASSERT_GT(under, 0u);
    std::vector<std::string> kept;
    for (const auto& r : every_row(found)) kept.push_back(r.domain);
    EXPECT_EQ(kept, at_least_50);  // the export still holds every refused line
    EXPECT_EQ(found.below_min_score, under);
    EXPECT_EQ(found.rows(), at_least_50.size());
    ASSERT_EQ(found.refused.size(), 4u);
    EXPECT_EQ(found.refused_count, 16u);
    EXPECT_EQ(found.refused[0].error, "Line 6: Not a valid domain name (contains a blank)");
    EXPECT_EQ(found.refused[3].domain, "not a name 296");
}

TEST(StreamAppraisal, ExportsTheSameBytesFromMemoryFromTheTemporaryFileAndFromAList) {
    TempDir dir;
    const std::string text = mixed_list();
    const auto rows = expected_rows(text);
    const BulkAppraiser appraiser;
    for (std::string fmt : {"csv", "json"}) {
        SCOPED_TRACE(fmt);
        const fs::path whole = dir.path() / ("whole." + fmt);
        appraiser.export_report(rows, whole, fmt);
        for (std::size_t budget : {std::size_t{1'000'000}, std::size_t{1}, std::size_t{97}}) {
            SCOPED_TRACE(budget);
            const fs::path spill = dir.path() / ("spill" + std::to_string(budget));
            fs::create_directories(spill);
            const fs::path target = dir.path() / ("streamed." + fmt);
            {
                const auto found = appraise_text(
                    text, {.keep_all = true, .memory_rows = budget, .spill_folder = spill});
                EXPECT_EQ(found.all->in_memory(), budget > rows.size());
                EXPECT_EQ(found.best.size(), 50u);
                EXPECT_EQ(appraiser.export_rows(export_rows_of(found), target, fmt), rows.size());
                // The temporary file has no name even while the rows are
                // held: nothing stays on disk, whatever ends the program.
                EXPECT_TRUE(fs::is_empty(spill));
            }
            EXPECT_TRUE(fs::is_empty(spill));
            EXPECT_EQ(read_file(target), read_file(whole));
        }
    }
}

TEST(StreamAppraisal, StopsBetweenPiecesAndRanksWhatWasRead) {
    const std::string text = mixed_list();
    CancelSource source;
    std::vector<StreamProgress> seen;
    auto t = std::chrono::steady_clock::time_point{};
    StreamAppraisalOptions options{.top = 3, .threads = 2, .stop = source.get_token()};
    options.batch_entries = 10;
    // A clock that moves 100 ms a piece: a report every third piece at most.
    options.clock = [&] { return t += std::chrono::milliseconds(100); };
    options.progress = [&](const StreamProgress& p) {
        seen.push_back(p);
        if (seen.size() == 3) source.request_stop();
    };
    const auto found = appraise_text(text, options);
    EXPECT_TRUE(found.stopped);
    // Reports after pieces 1, 4 and 7, then the last one; the stop comes before piece 8.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(found.scored + found.repeats + found.refused_count, 70u);
    EXPECT_EQ(seen.back().names, found.scored);
    // The best of the 70 entries read, as the whole-list appraisal ranks them.
    std::size_t end = 0;
    for (int line = 0; line < 70; ++line) end = text.find('\n', end) + 1;
    const auto read = described(expected_rows(text.substr(0, end)));
    EXPECT_EQ(described(found.best), std::vector<std::string>(read.begin(), read.begin() + 3));
}
