// Runs quillmere-cli as a user does: a separate process, with its standard
// output and error caught in files of a folder, and its exit status.
#pragma once

#include "cli/fileio.h"

#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace qm::cli::test {

struct Outcome {
    int status = -1; // -1: not started, or not ended by exit
    std::string out;
    std::string err;
};

// args without the program; env: the whole environment, or empty for this
// process's own; input: what standard input holds (else it is this process's);
// launcher: a program that runs quillmere-cli, with its own arguments
// (prlimit …). The streams go through files in folder.
inline Outcome RunCli(std::vector<std::string> args, const std::filesystem::path& folder,
                      std::vector<std::string> env = {},
                      const std::optional<std::string>& input = std::nullopt,
                      const std::vector<std::string>& launcher = {}) {
    args.insert(args.begin(), QM_CLI_PATH);
    args.insert(args.begin(), launcher.begin(), launcher.end());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string out = (folder / ".stdout").string(), err = (folder / ".stderr").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string in = (folder / ".stdin").string();
    if (input) {
        ReplaceFile(in, *input);
        posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(),
                                    env.empty() ? environ : envp.data());
    posix_spawn_file_actions_destroy(&actions);
    Outcome outcome;
    if (spawned != 0)
        return outcome;
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    outcome.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    outcome.out = ReadWholeFile(out);
    outcome.err = ReadWholeFile(err);
    if (input)
        std::filesystem::remove(in);
    return outcome;
}

} // namespace qm::cli::test
