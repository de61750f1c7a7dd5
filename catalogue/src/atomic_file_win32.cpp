#include "atomic_file.h"

AtomicFile::~AtomicFile() { Discard(); }
bool AtomicFile::Create(const std::string&, std::uint64_t) { return false; }
bool AtomicFile::Write(std::span<const std::uint8_t>) { return false; }
bool AtomicFile::Commit() { return false; }
void AtomicFile::Discard() {}
InputFile::~InputFile() {}
bool InputFile::Open(const std::string&) { return false; }
std::optional<std::uint64_t> InputFile::Length() const { return std::nullopt; }
bool InputFile::ReadAll(std::span<std::uint8_t>) { return false; }
