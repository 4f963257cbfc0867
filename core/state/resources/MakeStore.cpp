// Build step: turns an SQL script into the SQLite file that ships as a
// bundle resource. Usage: zd-make-store <script.sql> <output.sqlite>
#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <script.sql> <output.sqlite>\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "zd-make-store: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream script;
    script << in.rdbuf();

    // Build next to the target and rename, so a failed run leaves no half file.
    std::string temporary = std::string(argv[2]) + ".tmp";
    std::remove(temporary.c_str());
    sqlite3* db = nullptr;
    char* message = nullptr;
    int rc = sqlite3_open(temporary.c_str(), &db);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, script.str().c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        std::fprintf(stderr, "zd-make-store: %s: %s\n", argv[1], message ? message : sqlite3_errmsg(db));
        sqlite3_free(message);
        sqlite3_close(db);
        std::remove(temporary.c_str());
        return 1;
    }
    sqlite3_close(db);
    if (std::rename(temporary.c_str(), argv[2]) != 0) {
        std::perror("zd-make-store");
        return 1;
    }
    return 0;
}
