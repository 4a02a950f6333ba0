// What the trace recorder costs: a sampling cycle and a CSV export, each against the plainest code for the same job.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "bench/bench.h"
#include "platform/clock.h"
#include "tests/trace/support/TraceRig.h"

namespace {

using test::TraceRig;

// Must remain a multiple of 4, because the sampling benchmark adds variables in groups of four and
// the record size of the plain sampler is worked out for exactly 32.
constexpr size_t kVariables = 32;

void require(bool condition, const char* what) {
    if (!condition) throw std::runtime_error(what);
}

/// Writes the same records as the recorder, from a table of addresses and sizes.
class PlainSampler {
public:
    // With 4-byte pointers the head takes 4 + 4 + 8 = 16 bytes. Eight groups of variables of 1, 2,
    // 4 and 8 bytes take 4 + 4 + 4 + 8 = 20 each, so 160 in all. Other variables need another size
    // here, since sample() does not check that they fit.
    static constexpr size_t kRecordSize = 176;

    explicit PlainSampler(size_t records) : ring_(records * kRecordSize) {}

    void add(const void* address, uint32_t size) { table_.push_back({address, size}); }

    [[gnu::noinline]] void sample() {
        // Extends the 32-bit clock to 64 bits. The difference is taken modulo 2^32, so a wrap does
        // not matter: from 0xFFFFFFF0 to 0x10 it is 0x20, and the sum goes on to 0x100000010.
        // Samples must be less than one wrap apart.
        elapsed_ += siosGetTimeUsec() - static_cast<uint32_t>(elapsed_);
        std::byte* out = &ring_[offset_];
        // The first field is the low half of the time on a little-endian machine. The space of one
        // pointer behind it is skipped, not written.
        out = put<uint32_t>(out, &elapsed_) + sizeof(void*);
        out = put<uint64_t>(out, &elapsed_);
        for (const auto& [address, size] : table_) {
            switch (size) {
                case 1: out = put<uint8_t>(out, address); break;
                case 2: out = put<uint16_t>(out, address); break;
                case 4: out = put<uint32_t>(out, address); break;
                default: out = put<uint64_t>(out, address); break;
            }
        }
        offset_ += kRecordSize;
        // The ring holds whole records, so the offset meets its end exactly and no record is ever
        // split.
        if (offset_ == ring_.size()) offset_ = 0;
    }

private:
    template <typename T>
    static std::byte* put(std::byte* out, const void* value) {
        std::memcpy(out, value, sizeof(T));
        // Small values still take four bytes: one of 1 byte moves the output on by 4, one of 8
        // bytes by 8.
        return out + std::max(sizeof(T), sizeof(uint32_t));
    }

    std::vector<std::pair<const void*, uint32_t>> table_;
    std::vector<std::byte> ring_;
    size_t offset_ = 0;
    uint64_t elapsed_ = 0;
};

void measure_sampling() {
    constexpr int kRounds = 9;
    constexpr int kCycles = 8000;  // All rounds together fit into one recording.
    TraceRig rig;
    rig.load();
    // The additional round is the warm-up of the median. Its 8000 samples and those of the nine
    // rounds fill the ring exactly once.
    PlainSampler plain((kRounds + 1) * kCycles);
    std::vector<std::string> names;
    const auto add = [&](auto value) {
        names.push_back("v" + std::to_string(names.size()));
        // Both samplers read the same variables: the rig owns them, and the plain one keeps only
        // their addresses.
        plain.add(&rig.variable(names.back(), value), sizeof value);
    };
    while (names.size() < kVariables) {
        add(uint8_t{1});
        add(int16_t{2});
        add(4.0F);
        add(8.0);
    }
    rig.forceStart(rig.activate(rig.configure(names, 90)));

    const CypHandle sampler = rig.dynamicPrograms().at(0).handle;
    const sim::ProgramInfo before = rig.controller.program(sampler);
    // The allocations and locks are counted over these cycles, which the controller runs itself.
    // The timed calls further down invoke the body directly, after both snapshots.
    rig.controller.run_cycles(1, 1000);
    const sim::ProgramInfo after = rig.controller.program(sampler);
    const sim::Usage used = after.usage - before.usage;

    // Both sides are called through std::function, so the cost of the indirect call is the same
    // for each.
    const auto repeated = [](std::function<void()> cycle) {
        return [cycle] {
            for (int count = 0; count < kCycles; ++count) cycle();
        };
    };
    const double ratio =
        bench::median_time_ratio(repeated(rig.controller.body_of(sampler)), repeated([&] { plain.sample(); }), kRounds);
    // If the recording had ended, some of the timed calls would not have taken a sample, and the
    // ratio would mean nothing.
    require(!rig.controller.program(sampler).suspended, "the recording ended during the measurement");

    bench::report("sample_vs_floor", ratio);
    bench::report("sample_allocations", static_cast<double>(used.allocations) / (after.runs - before.runs));
    bench::report("sample_locks", static_cast<double>(used.locks) / (after.runs - before.runs));
}

void print_csv(const std::vector<test::Record>& records, const char* name) {
    // The export is repeated for each round and the warm-up, so the file of the round before has
    // to go first. The result is not looked at, since the first time there may be none.
    FileDeleteBlock remove{{.enable = true}, TraceRig::Device, name};
    FileDelete(&remove);
    FileCreateBlock create{{.enable = true}, TraceRig::Device, name};
    FileCreate(&create);

    FileWriteBlock write{{.enable = true}, create.ident};
    std::array<char, 1024> line{};
    const auto print = [&](const char* format, auto... values) {
        // Appends at the current length. snprintf returns the length that the text needs even when
        // it cuts it off, so a line must fit the buffer: 32 float values take at most 15
        // characters each with their commas, 480 in all.
        write.length += std::snprintf(&line[write.length], line.size() - write.length, format, values...);
    };
    const auto end_line = [&] {
        print("%s", "\r\n");
        write.data = line.data();
        FileWrite(&write);
        // Moves the file position past the line and empties the buffer in one step, so that the
        // next print starts at its front.
        write.offset += std::exchange(write.length, 0);
    };

    print("%s", "EpochTimestamp,SiosTimeUsec,RelativeTime");
    for (const std::string& title : records.front().names) print(",%s", title.c_str());
    end_line();
    for (const test::Record& record : records) {
        print("%lld.%06lld,%u,%f", record.epochUsecs / 1'000'000, record.epochUsecs % 1'000'000, record.siosTime,
              record.relativeTime);
        for (const double value : record.values) print(",%.8g", value);
        end_line();
    }
    FileCloseBlock close{{.enable = true}, create.ident};
    FileClose(&close);
}

void measure_csv() {
    TraceRig rig;
    rig.load();
    std::vector<std::string> names;
    std::vector<float*> signals;
    while (names.size() < kVariables) {
        names.push_back("signal" + std::to_string(names.size()));
        signals.push_back(&rig.variable<float>(names.back()));
    }
    const CypHandle source = rig.everyCycle([&, phase = 0.0F]() mutable {
        // The phase runs on across signals and cycles, so neighbouring columns hold different
        // values and the numbers to print vary in length.
        for (float* signal : signals) *signal = 100 * std::sin(phase += 0.013F);
    });
    const uint32_t trace = rig.configure(names, 49.998F);
    rig.record(trace);
    // The program refers to the local vector of signals and is not needed once the recording is
    // complete.
    rig.controller.remove_program(source);
    const std::vector<test::Record> records = rig.readAll(trace);
    require(records.size() == 50'000, "not 50,000 records");

    const auto save = [&] {
        QvTraceDataSaveCsvType saver{.Ident = trace, .DeviceName = "USER", .FileName = "saved", .Execute = 1};
        QVTRACE_EXPORT(rig, QvTraceDataSaveCsv)(&saver);
    };
    // Both exports run through the controller's call. The plain one prints records that were read
    // into memory beforehand.
    const double ratio =
        bench::median_time_ratio([&] { rig.controller.call(save); },
                                 [&] { rig.controller.call([&] { print_csv(records, "printed.csv"); }); }, 3);
    // The ratio only counts if both did the same job, down to the last byte.
    require(rig.file("saved_001.csv") == rig.file("printed.csv"), "the two files differ");
    bench::report("csv_vs_printf", ratio);
}

const bench::Benchmark sampling{"sampling", measure_sampling};
const bench::Benchmark csv{"csv", measure_csv};

}  // namespace
