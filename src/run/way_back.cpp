/*
 * Builds the command that undoes a run's deletions and tracks whether there is anything to undo.
 * wayBackLine joins the run's id and the configuration path, which is quoted for the host's shell
 * and then made safe to show. A scan brackets each change with deletionUnderway and
 * deletionSettled, and scanDeleted reads the two flags they keep; resetWayBack clears both for a
 * new run.
 */
#include "run/way_back.h"

#include "journal/deletion_log.h"
#include "journal/run_id.h"
#include "run/command_options.h"
#include "text/diagnostic_line.h"

namespace postsift {

namespace {

bool deletedOne = false;
bool underway = false;

// What every shell takes as itself, anywhere in a word.
bool plainCharacter(char c, platform::HostShell shell) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '/':
    case '.':
    case '_':
    case '-':
    case '+':
    case ':':
    case '@':
      return true;
    // A path separator at the command prompt, but an escape character in a POSIX shell, where it
    // forces quoting.
    case '\\':
      return shell == platform::HostShell::kCommandPrompt;
    default:
      return false;
  }
}

std::string posixQuoted(std::string_view argument) {
  std::string quoted = "'";
  for (char c : argument) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the quotes are closed, an escaped quote
      // added and the quotes reopened: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// As CommandLineToArgvW and the C runtime split a command line: backslashes are themselves
// unless a quote follows them.
std::string commandPromptQuoted(std::string_view argument) {
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      // One backslash before a quote becomes three: two stand for the backslash itself, the third
      // escapes the quote.
      quoted.append(2 * backslashes + 1, '\\');
    } else {
      quoted.append(backslashes, '\\');
    }
    backslashes = 0;
    quoted += c;
  }
  // Backslashes at the end meet the closing quote, so they are doubled; a single one would escape
  // it and leave the word open.
  quoted.append(2 * backslashes, '\\');
  return quoted + "\"";
}

}  // namespace

std::string quotedForShell(std::string_view argument, platform::HostShell shell) {
  // An empty argument counts as not plain: unquoted, it would vanish from the command line.
  bool plain = !argument.empty();
  for (char c : argument) plain = plain && plainCharacter(c, shell);
  if (plain) return std::string(argument);
  return shell == platform::HostShell::kPosix ? posixQuoted(argument)
                                              : commandPromptQuoted(argument);
}

std::string typedPath(std::string_view path) {
  return safeText(TextOrigin::kHost, quotedForShell(path, platform::hostShell()));
}

std::string runOption(std::string_view id) {
  return " --run \"" + escapeField(id) + "\"";
}

std::string configOption() {
  const std::string& config = commandOptions.configPath;
  return config.empty() ? std::string() : " --config " + typedPath(config);
}

std::string wayBackLine() {
  return "To set them back: postsift --undelete" + runOption(runId()) + configOption();
}

// Call before the bit is written: a run that ends in between then still counts as having deleted.
void deletionUnderway() {
  underway = true;
}

void deletionSettled(bool made) {
  underway = false;
  // A failed change does not undo an earlier success.
  deletedOne = deletedOne || made;
}

bool scanDeleted() {
  return deletedOne || underway;
}

void resetWayBack() {
  deletedOne = false;
  underway = false;
}

}  // namespace postsift
