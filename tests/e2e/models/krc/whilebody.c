/* The loop runs once, setting x to 5, adding zero, then raising i. */
int main()
{
  int i=0; int x=0;
  while (i<1) {
    x=5;
    x=x+0;
    i=i+1;
  }
}
