// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a command's options are bound to while the command line is read, and
// the helper that adds the option table's rows to the parser: each option is
// noted, so that the words as typed can be checked (an option before
// its command, a value missing, a value given to a flag) in the program's
// words before the parser has its say.

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "cli/command_table.h"
#include "cli/request.h"

namespace morvane {

// The command line as the options leave it.
struct ParsedWords {
  CliRequest request;
  bool quiet = false;
  bool json = false;
  std::optional<std::string> delay;  // --delay as typed; checked once the line is parsed
  std::optional<std::string> count;  // bench --count as typed; checked once the line is parsed
  std::string wait;                  // --wait as typed: "true" alone, or its =SECONDS
};

// One name of an option, as noted when it was added.
struct OptionNote {
  std::string name;      // "-p", "--port"
  std::string sayAs;     // the name the messages give it: a value option by its short name
  std::string typeName;  // "PORT"; empty for a flag
  std::string valueIs;   // "a PORT right after it: ..."; empty for a flag
  bool global = false;   // taken before the command as well as after it
  bool optionalValue = false;  // a flag that may take =VALUE: --wait, --wait=30
};

class CommandOptions {
 public:
  CommandOptions(CLI::App& app, ParsedWords& words, std::vector<OptionNote>& notes, bool global = false)
      : app_(app), words_(words), notes_(notes), global_(global) {}

  CLI::App& App() { return app_; }
  ParsedWords& Words() { return words_; }
  CliRequest& Request() { return words_.request; }

  // An option with a value; `valueIs` ends "--NAME needs ..." when the value is missing.
  template <typename T>
  CLI::Option* Value(const std::string& names, T& target, const std::string& help, const std::string& typeName,
                     const std::string& valueIs) {
    CLI::Option* option = app_.add_option(names, target, help)->type_name(typeName);
    Note(*option, typeName, valueIs);
    return option;
  }
  CLI::Option* Flag(const std::string& names, bool& target, const std::string& help) {
    CLI::Option* option = app_.add_flag(names, target, help);
    Note(*option, "", "");
    return option;
  }
  // A flag whose value, if any, follows an equals sign: "--wait", "--wait=30".
  CLI::Option* OptionalValue(const std::string& names, std::string& target, const std::string& help) {
    CLI::Option* option = app_.add_flag(names, target, help)->type_name("");
    Note(*option, "", "");
    for (OptionNote& note : notes_) {
      if (note.name == names) note.optionalValue = true;
    }
    return option;
  }
  // The words no option takes: FILE, KEY, RECORD; the usage line says how many.
  CLI::Option* Positional(const std::string& name, std::vector<std::string>& target, const std::string& help) {
    return app_.add_option(name, target, help)->type_name("");
  }

  // The option as its row declares it.
  void Add(const OptionRow& row) {
    const std::string value = row.value;
    switch (row.kind) {
      case OptionKind::Flag: Flag(row.names, Target<bool>(row), row.help); break;
      case OptionKind::Value: AnyValue(row); break;
      case OptionKind::EachValue:
        // One value a -p: "-p COM1 MENU" leaves MENU to the command.
        Value(row.names, Target<std::vector<std::string>>(row), row.help, value, row.valueIs)
            ->allow_extra_args(false)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        break;
      case OptionKind::OptionalValue:
        OptionalValue(row.names, Target<std::string>(row), row.help)->option_text("[=" + value + "]");
        break;
      case OptionKind::Words: Positional(row.names, Target<std::vector<std::string>>(row), row.help); break;
      case OptionKind::OptionalWord:
        Positional(row.names, Target<std::vector<std::string>>(row), row.help)->expected(0, 1);
        break;
      case OptionKind::HelpFlag: app_.set_help_flag(row.names, row.help); break;
      case OptionKind::VersionFlag: break;  // its text is the program's version: the parser adds it
    }
  }

 private:
  void Note(const CLI::Option& option, const std::string& typeName, const std::string& valueIs) {
    const std::vector<std::string> shorts = option.get_snames();
    const std::string shortName = shorts.empty() ? "" : "-" + shorts.front();
    std::vector<std::string> names;
    for (const std::string& name : shorts) names.push_back("-" + name);
    for (const std::string& name : option.get_lnames()) names.push_back("--" + name);
    for (const std::string& name : names) {
      const bool byShort = !typeName.empty() && !shortName.empty();
      notes_.push_back(OptionNote{name, byShort ? shortName : name, typeName, valueIs, global_});
    }
  }

  // What the row's target is, as a T.
  template <typename T>
  T& Target(const OptionRow& row) {
    return std::get<T& (*)(ParsedWords&)>(row.target)(words_);
  }
  // A value option, whatever holds its value: a word, a word that may be absent, or a list.
  void AnyValue(const OptionRow& row) {
    std::visit(
        [&](auto target) {
          using Bound = decltype(target);
          if constexpr (!std::is_same_v<Bound, std::monostate> && !std::is_same_v<Bound, bool& (*)(ParsedWords&)>) {
            Value(row.names, target(words_), row.help, row.value, row.valueIs);
          } else {
            throw std::bad_variant_access();  // a value option's row names no place for its value
          }
        },
        row.target);
  }

  CLI::App& app_;
  ParsedWords& words_;
  std::vector<OptionNote>& notes_;
  bool global_;
};

}  // namespace morvane

