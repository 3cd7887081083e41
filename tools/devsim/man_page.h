// lintor-devsim's man page, made from its help so that the two never
// disagree.
#pragma once

#include <string>

// A roff man page: the name and what it is, the synopsis, then `body` as
// the help shows it, line for line.
std::string ManPage(const std::string& name, const std::string& version, const std::string& body);
