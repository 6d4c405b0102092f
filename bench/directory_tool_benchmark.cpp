// orvex-directory's two heavy commands as the operator runs them, files and the folder's lock
// included: importing a CHIRP list of 10 000 rows in place of the directory (the first 500 are
// taken, the rest left out and named), and exporting a full directory of 500 entries as CHIRP CSV.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "directory_tool/directory_tool.h"
#include "directory_tool/path_files.h"
#include "platform/linux/disk_files.h"
#include "platform/linux/station_lock.h"

namespace {

using namespace orvex;
using namespace orvex::dirtool;

// A scratch station folder, the current one while it lives.
struct Folder {
  std::string path;
  std::filesystem::path before = std::filesystem::current_path();
  Folder() {
    char pattern[] = "/tmp/orvex-dirtool-bench-XXXXXX";
    path = mkdtemp(pattern) ? pattern : ".";
    std::filesystem::current_path(path);
  }
  ~Folder() {
    std::filesystem::current_path(before);
    std::filesystem::remove_all(path);
  }
};

std::string chirpList(int rows) {
  const char* modes[] = {"LSB", "USB", "AM", "CW", "RTTY", "FM", "NFM", "DIG"};
  std::string text =
      "Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,DtcsPolarity,"
      "RxDtcsCode,CrossMode,Mode,TStep,Skip,Power,Comment,URCALL,RPT1CALL,RPT2CALL,DVCODE\r\n";
  for (int k = 1; k <= rows; ++k) {
    int hertz = 1'800'000 + k * 2'125;
    // One name in ten holds a comma, which the import mends and says so.
    std::string name = "STATION " + std::to_string(k) + (k % 10 == 0 ? ", HF" : " HF");
    text += std::to_string(k) + ",\"" + name + "\"," + std::to_string(hertz / 1'000'000) + "." +
            std::to_string(1'000'000 + hertz % 1'000'000).substr(1) +
            ",,0.000000,,88.5,88.5,023,NN,023,Tone->Tone," + modes[k % 8] + ",5.00,,50W,,,,,\r\n";
  }
  return text;
}

int run(const std::vector<std::string>& args) {
  PathFiles files;
  // Standard error as the tool has it: a buffered file.
  static std::ofstream err("/dev/null");
  std::ostringstream out;
  Station station{files, [] { return std::shared_ptr<void>(std::make_shared<StationLock>(".")); },
                  out, err};
  return runCommand(parseArguments(args), station);
}

void importTenThousandChirpRows(benchmark::State& state) {
  Folder folder;
  DiskFiles files(".");
  files.replaceFile("list.csv", chirpList(10'000));
  files.replaceFile(kDirectoryFile, " 0 \r\n");
  for (auto _ : state) benchmark::DoNotOptimize(run({"import", "list.csv", "--replace"}));
  if (files.readFile(kDirectoryFile).substr(0, 7) != " 500 \r\n") state.SkipWithError("not full");
}
BENCHMARK(importTenThousandChirpRows)->Unit(benchmark::kMillisecond);

void exportFullDirectory(benchmark::State& state) {
  Folder folder;
  DiskFiles files(".");
  files.replaceFile("list.csv", chirpList(500));
  run({"import", "list.csv", "--replace"});
  for (auto _ : state) benchmark::DoNotOptimize(run({"export", "out.csv"}));
  if (files.readFile("out.csv").size() < 500 * 80) state.SkipWithError("not all exported");
}
BENCHMARK(exportFullDirectory)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
