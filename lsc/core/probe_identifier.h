#pragma once

#include "lsc/core/identifier_kind.h"

#include <string>

namespace lsc {

struct ProbeOutcome
{
    IdentifierKind kind = IdentifierKind::Host;
    bool found = false;
};

/// The tests of ProbeIdentifier in their order, with the kind that decided. `seen`, when
/// given, gets what the probe saw for people where its kind tells more than found or not: the
/// Wi-Fi networks (DescribeWifi); it stays empty for the other kinds.
ProbeOutcome ProbeWithKind(const std::string& identifier, std::string* seen = nullptr);

/// The first test that finds the identifier wins; the cheap local tests run before the
/// network ones, so a web address is downloaded only after its echo failed (ProbeWithKind).
bool ProbeIdentifier(const std::string& identifier);

} // namespace lsc
