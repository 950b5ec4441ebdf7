// The velmora program: creates installations, calls the public classes, serves them over
// HTTP. Each command prints what it did and exits non-zero with a clear message on failure.
#include <sys/stat.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "app/admin.h"
#include "app/boxes_commands.h"
#include "app/home.h"
#include "app/publish_command.h"
#include "app/push_command.h"
#include "app/run_command.h"
#include "app/service.h"
#include "automation/call_service.h"
#include "automation/program_env.h"
#include "core/env.h"
#include "core/home_env.h"
#include "platform/cli/command_line.h"
#include "velmora/base/error.h"

namespace velmora::app {
namespace {

constexpr const char* kVersion = "0.1.0";

struct Options {
  std::string home;
  std::string db_url;
  std::string listen = "127.0.0.1:8080";
  bool allow_root = false;
  std::string progid;
  std::string method;
  std::vector<std::string> args;
};

// Makes --home the home of everything this process does.
void UseHome(const Options& options) { automation::InstallProgramEnv(ResolveHome(options.home)); }

int RunInit(const Options& options) {
  InitResult result = InitHome(InitOptions{ResolveHome(options.home), options.db_url});
  std::cout << (result.created ? "Created" : "Completed existing") << " installation at "
            << result.home << "\n";
  std::cout << "  configuration: " << result.home << "/config\n";
  std::cout << "  database:      " << result.connection_string << " (schema version "
            << result.schema_version << (result.schema_created ? ", created" : "") << ")\n";
  std::cout << "  seeded:        " << result.parameters_added << " parameters, "
            << result.labels_added << " label texts, " << result.templates_added
            << " notification templates added\n";
  return 0;
}

int RunCall(const Options& options) {
  std::vector<Variant> args;
  for (const std::string& text : options.args) {
    args.push_back(automation::ArgumentFromText(text));
  }
  automation::CallReply reply =
      automation::CallAndReply(options.progid, options.method, std::move(args));
  std::cout << reply.json << std::endl;
  return reply.failed ? 1 : 0;
}

// Ends the installed environment's adapters (the office processes among them) when the
// command ends, before the process's static objects are destroyed.
class EnvironmentScope {
 public:
  EnvironmentScope() = default;
  ~EnvironmentScope() { core::InstallEnv(core::Env{}); }
  EnvironmentScope(const EnvironmentScope&) = delete;
  EnvironmentScope& operator=(const EnvironmentScope&) = delete;
};

int Main(int argc, char** argv) {
  const EnvironmentScope environment;
  Options options;
  auto command_line = cli::NewCommandLine(
      "velmora", "Velmora: business-to-business document exchange server and library");
  cli::Command& root = command_line->Root();
  root.Option("--home", options.home,
              "Installation home (default: $VELMORA_HOME, else ./velmora-home)");
  root.RequireSubcommand();

  cli::Command& init = root.Add("init", "Create an installation home, or complete one");
  init.Option("--db", options.db_url,
              "Database URL: sqlite:PATH (default sqlite:data/velmora.db) or "
              "postgresql://user:password@host:port/dbname");
  init.OnRun([&] {
    // The home may not exist yet: its environment without the office engine, whose settings
    // come from the site configuration that init is about to write.
    core::InstallEnv(core::NewHomeEnv(ResolveHome(options.home)));
    return RunInit(options);
  });

  cli::Command& call = root.Add("call", "Call one method of a public class and print JSON");
  call.Positional("progid", options.progid, "ProgID, for example Velmora.Document", true);
  call.Positional("method", options.method, "Method name", true);
  call.Rest("args", options.args,
            "Arguments: JSON when an argument parses as JSON, else plain text");
  call.OnRun([&] {
    UseHome(options);
    return RunCall(options);
  });

  cli::Command& serve = root.Add("serve", "Serve POST /v1/call over HTTP");
  serve.Option("--listen", options.listen, "HOST:PORT to listen on (default 127.0.0.1:8080)");
  serve.Flag("--allow-root", options.allow_root, "Run even as root (refused otherwise)");
  serve.OnRun([&] {
    UseHome(options);
    return Serve(options.listen, options.allow_root);
  });

  AdminOptions admin_options;
  cli::Command& admin = root.Add("admin", "Maintain parameters, labels and the directory");
  AddAdminCommands(admin, admin_options, [&] { UseHome(options); });

  AddBoxCommands(root, [&] { UseHome(options); });
  AddPushCommand(root, [&] { UseHome(options); });

  AddPublishCommand(root, [&] { UseHome(options); });
  AddRunCommand(root, [&] { UseHome(options); });

  cli::Command& version = root.Add("version", "Print the version");
  version.OnRun([] {
    std::cout << "velmora " << kVersion << "\n";
    return 0;
  });

  return command_line->Run(argc, argv);
}

}  // namespace
}  // namespace velmora::app

int main(int argc, char** argv) {
  // Everything the program creates in the installation home is its owner's only.
  ::umask(077);
  try {
    return velmora::app::Main(argc, argv);
  } catch (const velmora::Error& failure) {
    std::cerr << "velmora: " << failure.description() << "\n";
  } catch (const std::exception& failure) {
    std::cerr << "velmora: " << failure.what() << "\n";
  }
  return 1;
}
