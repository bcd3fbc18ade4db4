#pragma once

#include <QStringList>
#include <ostream>

namespace focuscli
{

// sparvel-focus --alpaca-discover [ADDRESS[:PORT]]: asks for Alpaca servers (the local network
// by broadcast, or the one address given; PORT is the discovery port, 32227 unless given)
// and lists each server's devices as a table or JSON lines. 0 when a server answered; 1 when
// none did; 2 for a bad address or a server that would not list its devices.
class AlpacaDiscoverCommand
{
  public:
    AlpacaDiscoverCommand(std::ostream &out, std::ostream &err);
    int run(const QStringList &addresses, bool json);

  private:
    int problem(const std::string &message);

    std::ostream &out_;
    std::ostream &err_;
};

} // namespace focuscli
