// A transfer's failure reads in the person's language: on a phone set to Spanish, a download
// whose update server cannot be reached names the address it tried and the reason, both in
// Spanish, as the platform describes a transfer error in the device's language; the console says
// it too. No case sends anything off this machine: the port is a closed one of 127.0.0.1, and
// the unknown host is looked up on a network whose name server refuses every name, or answers
// none (ZARBUTO_NAME_SERVER), so the time-out comes with the script's clock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "support/TestHTTPServer.h"
#include "support/ZarbutoProgram.h"

namespace {

using testing::HasSubstr;
using testing::Not;

class TransferErrorsTest : public test::ZarbutoProgramTest {};

TEST_F(TransferErrorsTest, AFailedDownloadSaysWhyInTheDevicesLanguage) {
  const std::string closed =
      "http://127.0.0.1:" + std::to_string(test::TestHTTPServer::closedPort());
  const std::string unknown = "http://guide-server.invalid:8000";
  struct Case {
    std::string host;
    std::string nameServer;
    std::string reason;
    bool waited;  // the reason shows only once the time-out has passed
  };
  const Case cases[] = {
      {closed, "refusing", "No se ha podido conectar con el servidor.", false},
      {unknown, "refusing",
       "No se ha encontrado ningún servidor con el nombre de host especificado.", false},
      {unknown, "silent", "Se ha agotado el tiempo de espera.", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host + " " + c.nameServer);
    environment_ = {{"ZARBUTO_UPDATE_SERVER_HOST", c.host},
                    {"ZARBUTO_NAME_SERVER", c.nameServer},
                    {"ZARBUTO_DNSSD", "in-process"}};
    std::filesystem::remove_all(home());
    const auto run = runScript("tap Descargar la guía\nwait 61\n", {"--language", "es"});
    EXPECT_EQ(run.result.exitCode, 0) << run.result.out << run.result.err;
    const std::string failure = "No se pudo leer la información de actualización de " + c.host +
                                "/ios/last.txt: " + c.reason;
    const std::string shown = "    label \"Error: " + failure + "\"\n";
    EXPECT_THAT(run.step(0).screen, HasSubstr("    label \"Descargando la guía\"\n"));
    if (c.waited) {
      EXPECT_THAT(run.step(0).screen, Not(HasSubstr("Error:")));
    } else {
      EXPECT_THAT(run.step(0).screen, HasSubstr(shown));
    }
    EXPECT_THAT(run.step(1).screen, HasSubstr(shown));
    EXPECT_THAT(run.result.err, HasSubstr("Downloading the guide failed: " + failure + " ("));
  }
}

}  // namespace
