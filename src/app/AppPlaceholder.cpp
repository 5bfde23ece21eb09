// The application library; the application object comes next.
