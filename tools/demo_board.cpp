// Makes a small demo board and its configuration in a folder: several message bases, one of
// them on the skip list and one without its header file, messages from and to listed users,
// listed words in subjects and text lines, colour codes and code page 437 letters. The
// configuration is written in UTF-8, as an editor on Linux writes it.
#include <filesystem>
#include <iostream>
#include <string>

#include "board_plan/board_plan.h"

namespace fs = std::filesystem;
using namespace postsift::testing;

namespace {

constexpr const char* kUsage =
    "usage: postsift_demo_board FOLDER\n"
    "Writes a small demo board into FOLDER/board and its configuration, FOLDER/postsift.cfg;\n"
    "then run postsift in FOLDER.\n";

}  // namespace

int main(int argc, char** argv) {
  const std::string argument = argc == 2 ? argv[1] : "";
  if (argument == "--help" || argument == "-h") {
    std::cout << kUsage;
    return 0;
  }
  // An option is never taken for a folder's name.
  if (argc != 2 || argument.empty() || argument[0] == '-') {
    if (argc == 2 && !argument.empty())
      std::cerr << "postsift_demo_board: unknown option " << argument << "\n";
    std::cerr << kUsage;
    return 2;
  }
  // The host's own separator throughout (on Windows, backslashes only).
  const fs::path folder = fs::absolute(argument).make_preferred();
  fs::create_directories(folder);

  auto deleted = message("Spam King", "All", "Old news", {"Already deleted."});
  deleted.status = 0x01;
  auto kept = message("J\x94rg M\x81ller", "Sysop",
                      "Gr\x81\xE1"
                      "e aus Bremen",
                      {"Sch\x94nes Board!", "|09Bis bald."});

  BoardPlan board;
  board.bases = {
      BasePlan{
          .name = "|14General |09Chat",
          .fileName = "GENERAL",
          .messages = {message("Sysop", "All", "Welcome", {"Welcome to the board.", "Be nice."}),
                       message("|12Spam ^AKing", "All", "Cheap watches", {"Great deals!"}), kept,
                       deleted,
                       message("Alice", "Bob", "Lunch?",
                               {"Are you free?", "We could buy now and",
                                "eat at the |12casino|07 later."})}},
      BasePlan{.name = "|12Sysop |09Only",
               .fileName = "sysop",
               .messages = {message("Spam King", "Sysop", "Skipped", {"never seen"})}},
      BasePlan{.name = "Missing Headers", .fileName = "ARCHIVE", .writeHeaders = false},
      BasePlan{.name = "For Sale",
               .fileName = "FORSALE",
               .messages = {message("Bob", "All", "BUY NOW: old modem", {"14400 baud, works."}),
                            message("Carol", "Spam King", "Re: watches", {"Stop writing to me."}),
                            message("Dave", "All", "Wanted: 5.25\" drive", {"Cash paid."})}},
  };
  writeBoard(folder / "board", board);
  const std::string boardDirectory =
      (folder / "board").string() + static_cast<char>(fs::path::preferred_separator);
  writeConfiguration(folder / "postsift.cfg", {.boardDirectory = boardDirectory,
                                               .fieldMode = "BOTH",
                                               .actionMode = "ASK",
                                               .users = {"Spam King", "J\u00f6rg M\u00fcller"},
                                               .words = {"buy now", "casino"},
                                               .skips = {"SYSOP"}});
  std::cout << "demo board written to " << folder.string() << "\n";
  return 0;
}
