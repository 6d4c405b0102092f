// Loading and saving a full directory of 500 entries: the parse and the byte form on their own,
// and each together with the disk read or the safe replace (written, synced, renamed).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "directory/station_directory.h"
#include "platform/linux/disk_files.h"

namespace {

orvex::StationDirectory fullDirectory() {
  orvex::StationDirectory directory;
  directory.count = orvex::kDirectorySlots;
  const char* modes[] = {"LSB", "USB", "AM", "CW", "RTTY", "FM"};
  for (int k = 1; k <= directory.count; ++k)
    directory.slot(k) = {"STATION NUMBER " + std::to_string(k), std::to_string(7000 + k) + ".5",
                         modes[k % 6]};
  return directory;
}

// A scratch folder removed when the benchmark ends.
struct Folder {
  std::string path;
  Folder() {
    char pattern[] = "/tmp/orvex-dirbench-XXXXXX";
    path = mkdtemp(pattern) ? pattern : ".";
  }
  ~Folder() { std::filesystem::remove_all(path); }
};

void parseDirectory(benchmark::State& state) {
  const std::string bytes = orvex::directoryFileBytes(fullDirectory());
  for (auto _ : state) benchmark::DoNotOptimize(orvex::parseDirectoryFile(bytes));
}
BENCHMARK(parseDirectory)->Unit(benchmark::kMillisecond);

void directoryBytes(benchmark::State& state) {
  const orvex::StationDirectory directory = fullDirectory();
  for (auto _ : state) benchmark::DoNotOptimize(orvex::directoryFileBytes(directory));
}
BENCHMARK(directoryBytes)->Unit(benchmark::kMillisecond);

void loadDirectory(benchmark::State& state) {
  Folder folder;
  orvex::DiskFiles files(folder.path);
  files.replaceFile(orvex::kDirectoryFile, orvex::directoryFileBytes(fullDirectory()));
  for (auto _ : state)
    benchmark::DoNotOptimize(orvex::parseDirectoryFile(files.readFile(orvex::kDirectoryFile)));
}
BENCHMARK(loadDirectory)->Unit(benchmark::kMillisecond);

void saveDirectory(benchmark::State& state) {
  Folder folder;
  orvex::DiskFiles files(folder.path);
  const orvex::StationDirectory directory = fullDirectory();
  for (auto _ : state)
    files.replaceFile(orvex::kDirectoryFile, orvex::directoryFileBytes(directory));
}
BENCHMARK(saveDirectory)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
