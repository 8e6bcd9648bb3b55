#pragma once
// The sign-in screen: a long-lived canvas above every screen with the e-mail panel, its overlay
// and the notification of a failed sign-in, run by SignController.
class SignController;
SignController* CreateSignInScreen();
