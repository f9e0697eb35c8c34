/*
 * Prints the explained profiles to stdout as a table or as JSON, and reports a failed read on
 * stderr with exit code 1.
 */
#include "lsc/app/explain.h"

#include "lsc/core/explain.h"
#include "lsc/core/product_names.h"

#include <iostream>

namespace lsc {

int RunExplain(bool json)
{
    const std::optional<std::vector<ExplainRow>> rows = ExplainProfiles();
    if (!rows) {
        std::cerr << kApplicationTitle
                  << ": the profiles cannot be read: Lanscout.ini is missing or unreadable in"
                     " the Lanscout folder of $XDG_CONFIG_HOME (else ~/.config)\n";
        return 1;
    }
    if (!json) {
        // The log-on wait is told only here; JSON output holds nothing but rows.
        std::cout << FormatExplainTable(*rows) << "\n" << ExplainLogonWait() << "\n";
        return 0;
    }
    // No line end is added here, so each row's text must bring its own; zero rows print nothing
    // and still return 0.
    for (const ExplainRow& row : *rows)
        std::cout << FormatExplainJson(row);
    return 0;
}

} // namespace lsc
