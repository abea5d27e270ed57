// facts_report - the table check's facts as text, the same in a test and in the child it runs
#pragma once

#include <string>

#include "launcher.h"

// The header's fields and the records, then the description's lines, each ended by a line feed.
inline std::string factsReport(const TableFacts& facts)
{
    std::string out = "header=" + std::to_string(facts.headerFields) + " records=" + std::to_string(facts.records) + "\n";
    for (const std::string& line : describeTable(facts)) out += line + "\n";
    return out;
}
