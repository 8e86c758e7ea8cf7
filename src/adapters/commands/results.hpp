// The JSON form of every command result, the wire format's one home: members in declaration
// order and snake_case, an absent optional as null, a variant as an object whose "kind"
// names it beside its own members. Each family's file defines its own results.
#pragma once

#include <type_traits>
#include <utility>

#include "domain/common/json.hpp"
#include "domain/common/result.hpp"
#include "infrastructure/discovery/project.hpp"
#include "infrastructure/discovery/scan_report.hpp"
#include "infrastructure/env_files/env_file.hpp"
#include "infrastructure/git/branch_listing.hpp"
#include "infrastructure/git/repository_status.hpp"
#include "infrastructure/git/switch_branch.hpp"
#include "infrastructure/git/switch_plan.hpp"
#include "infrastructure/ports/port_record.hpp"
#include "infrastructure/system/system_info.hpp"

namespace orlesk::commands {

// discovery_commands.cpp
Json to_json(const discovery::ProjectDocs& docs);
Json to_json(const discovery::Project& project);
Json to_json(const discovery::ScanReport& report);

// git_commands.cpp
Json to_json(const git::GitSummary& summary);
Json to_json(const git::BranchListing& listing);
Json to_json(const git::SwitchPlan& plan);
Json to_json(const git::SwitchPreview& preview);
Json to_json(const git::SwitchOutcome& outcome);

// env_commands.cpp: {path, format, label, variables: [{key, value}], error (only when present)}
Json to_json(const env_files::EnvFile& file);

// terminal_commands.cpp
Json to_json(const ports::PortRecord& record);

// system_commands.cpp
Json to_json(const system::SystemInfo& info);

// A command's answer from the result of its work: the error as it is, else null for a Status,
// the to_json form of a record, or the value itself (a string).
template <class T>
Result<Json> answer(Result<T> result) {
  if (!result) return std::move(result).error();
  if constexpr (std::is_void_v<T>) {
    return Json(nullptr);
  } else if constexpr (requires(const T& value) { to_json(value); }) {
    return to_json(*result);
  } else {
    return Json(std::move(result).value());
  }
}

}  // namespace orlesk::commands
