#pragma once
// The server's ports as a musician sees them (jack_lsp), and the program's own among them.
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace zelvo::test {

// Every port of the server named by JACK_DEFAULT_SERVER, one name a line as jack_lsp
// prints them.
inline std::vector<std::string> JackLsp() {
    std::vector<std::string> lines;
    FILE* p = popen("jack_lsp 2>/dev/null", "r");  // NOLINT(cert-env33-c): the test's own tool
    if (p == nullptr) return lines;
    char line[512];
    while (std::fgets(line, sizeof line, p) != nullptr) {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
        lines.push_back(s);
    }
    pclose(p);
    return lines;
}

// The ports of clients whose name begins with `client` (the program's, and any second
// client of it, which the server would name "<client>-01").
inline std::set<std::string> PortsOf(const std::string& client) {
    std::set<std::string> own;
    for (const auto& p : JackLsp())
        if (p.rfind(client, 0) == 0) own.insert(p);
    return own;
}

}  // namespace zelvo::test
